// The dialog interface: the scripted dialogs' queue and log, and the Qt dialogs driven by a timer.
#include "Dialogs.h"
#include "ModalDialogs.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;

// Exercises the dialog calls on two implementations: TScriptedDialogs, which takes its answers
// from a queue and logs what was shown, and the Qt dialogs that Dialogs() gives after
// SetDialogs(nullptr). A dialog call returns only once it is answered, so the answer is arranged
// first, with Queue or QueueWhileOpen for the scripted ones and with WhenModal for Qt. Code that
// runs while a dialog is open may open another inside it. DismissDialog then picks one by index, 0
// being the outermost, and OpenDialogs tells how many are open.
TEST(ScriptedDialogs, AnswersInOrderAndLogsWhatWasShown) {
  TScriptedDialogs dialogs;
  dialogs.Queue(mrCancel);
  dialogs.Queue(mrOk, "typed");
  dialogs.Queue(mrOk, "/tmp/a.vxp");
  dialogs.Queue(mrCancel, "ignored");
  EXPECT_EQ(dialogs.MessageDlg("Sure?", mtCustom, mbOK | mbCancel), mrCancel);
  std::string value = "start";
  EXPECT_TRUE(dialogs.InputQuery("Input message", "Your name", value));
  EXPECT_EQ(value, "typed");
  std::string path = "old";
  EXPECT_TRUE(dialogs.OpenFileName("Open", "*.vxp", path));
  EXPECT_EQ(path, "/tmp/a.vxp");
  path = "kept";
  EXPECT_FALSE(dialogs.SaveFileName("Save", "*.vxp", path));
  EXPECT_EQ(path, "kept");
  EXPECT_TRUE(dialogs.Answers.empty());

  ASSERT_EQ(dialogs.Log.size(), 4u);
  EXPECT_EQ(dialogs.Log[0].Kind, "MessageDlg");
  EXPECT_EQ(dialogs.Log[0].Text, "Sure?");
  EXPECT_EQ(dialogs.Log[0].Type, mtCustom);
  EXPECT_EQ(dialogs.Log[0].Buttons, unsigned{mbOK | mbCancel});
  EXPECT_EQ(dialogs.Log[1].Kind, "InputQuery");
  EXPECT_EQ(dialogs.Log[1].Caption, "Input message");
  EXPECT_EQ(dialogs.Log[1].Text, "Your name");
  EXPECT_EQ(dialogs.Log[1].Value, "start");
  EXPECT_EQ(dialogs.Log[2].Kind, "OpenFileName");
  EXPECT_EQ(dialogs.Log[2].Value, "old");
  EXPECT_EQ(dialogs.Log[3].Kind, "SaveFileName");
}

TEST(ScriptedDialogs, CancelledInputKeepsTheValue) {
  TScriptedDialogs dialogs;
  dialogs.Queue(mrCancel, "not taken");
  std::string value = "before";
  EXPECT_FALSE(dialogs.InputQuery("c", "p", value));
  EXPECT_EQ(value, "before");
}

TEST(ScriptedDialogs, UnansweredDialogIsReportedAndCancelled) {
  TScriptedDialogs dialogs;
  std::vector<std::string> unanswered;
  // With a handler set, a dialog that finds no answer is reported to it and returns as cancelled;
  // it is logged all the same.
  dialogs.OnUnanswered = [&](const TScriptedDialogs::Shown& shown) { unanswered.push_back(shown.Kind); };
  EXPECT_EQ(dialogs.MessageDlg("x", mtWarning, mbYes | mbNo), mrCancel);
  std::string value = "v";
  EXPECT_FALSE(dialogs.InputQuery("c", "p", value));
  EXPECT_EQ(value, "v");
  EXPECT_EQ(unanswered, (std::vector<std::string>{"MessageDlg", "InputQuery"}));
  EXPECT_EQ(dialogs.Log.size(), 2u);
}

// A dialog dismissed while it is open answers as its Escape key would, whatever answer was queued for it; one
// opened inside it keeps its own answer.
TEST(ScriptedDialogs, DismissedWhileOpenAnswersItsEscape) {
  TScriptedDialogs dialogs;
  EXPECT_EQ(dialogs.OpenDialogs(), 0);
  int inner = -1;
  // The function runs while the outer box is open and opens an inner one, whose own function
  // dismisses index 0, the outer. The queued mrYes is therefore dropped and the outer returns
  // mrNo, the Escape answer of a Yes/No box, while the inner returns its mrOk.
  dialogs.QueueWhileOpen(mrYes, [&] {
    EXPECT_EQ(dialogs.OpenDialogs(), 1);
    dialogs.QueueWhileOpen(mrOk, [&] { dialogs.DismissDialog(0); });
    inner = dialogs.MessageDlg("inner", mtCustom, mbOK | mbCancel);
  });
  EXPECT_EQ(dialogs.MessageDlg("Save?", mtConfirmation, mbYes | mbNo), mrNo);
  EXPECT_EQ(inner, mrOk);
  EXPECT_EQ(dialogs.OpenDialogs(), 0);
  // The log is in order of opening: the outer box is entry 0, although it returned last.
  ASSERT_EQ(dialogs.Log.size(), 2u);
  EXPECT_TRUE(dialogs.Log[0].Dismissed);
  EXPECT_FALSE(dialogs.Log[1].Dismissed);

  struct Case {
    unsigned Buttons;
    int Result;
  };
  // Escape means Cancel where that button exists, and OK where OK stands alone or no button was
  // asked for. A lone Yes gives mrCancel, so Escape never counts as consent. The queued mrYes must
  // not show through in any case.
  for (const Case& c : {Case{mbOK | mbCancel, mrCancel}, Case{mbYes | mbNo | mbCancel, mrCancel},
                        Case{mbOK, mrOk}, Case{0, mrOk}, Case{mbYes, mrCancel}}) {
    dialogs.QueueWhileOpen(mrYes, [&] { dialogs.DismissDialog(0); });
    EXPECT_EQ(dialogs.MessageDlg("m", mtCustom, c.Buttons), c.Result) << c.Buttons;
  }
  dialogs.QueueWhileOpen(mrOk, [&] { dialogs.DismissDialog(0); });
  // Gives the queued answer a path as well, to show that a dismissed file dialog drops it along
  // with the mrOk.
  dialogs.Answers.back().Value = "/tmp/chosen.vxp";
  std::string path = "kept";
  EXPECT_FALSE(dialogs.SaveFileName("Save As", "*.vxp", path));
  EXPECT_EQ(path, "kept");
  dialogs.QueueWhileOpen(mrOk, [&] { dialogs.DismissDialog(5); });  // no such dialog: nothing happens
  EXPECT_EQ(dialogs.MessageDlg("m", mtCustom, mbOK | mbCancel), mrOk);
}

TEST(ScriptedDialogsDeathTest, UnansweredWithoutHandlerAborts) {
  // This style runs the death test in a newly started copy of the program instead of a bare fork,
  // which is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TScriptedDialogs dialogs;
  // The last argument is matched against the error output of the dying process, so the abort has
  // to name the text of the dialog.
  EXPECT_DEATH(dialogs.MessageDlg("nobody answers", mtCustom, mbOK), "nobody answers");
}

TEST(Dialogs, InstalledImplementationIsUsedUntilRemoved) {
  TScriptedDialogs dialogs;
  dialogs.Queue(mrYes);
  SetDialogs(&dialogs);
  EXPECT_EQ(&Dialogs(), &dialogs);
  EXPECT_EQ(Dialogs().MessageDlg("q", mtConfirmation, mbYes | mbNo), mrYes);
  // The installed object is local to this test and has to be taken out before it is destroyed, or
  // Dialogs() would go on referring to it.
  SetDialogs(nullptr);
  EXPECT_NE(&Dialogs(), &dialogs);
}


// Compares the button texts without the '&' that marks the shortcut key. If none fits, the test
// fails and the box is rejected, so that the MessageDlg call waiting on it returns instead of
// holding up the run.
void ClickButton(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons())
    if (button->text().remove('&') == text) {
      button->click();
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString();
  box->reject();
}

TEST(QtDialogs, MessageBoxShowsTheButtonsAskedAndReturnsThePressedOne) {
  SetDialogs(nullptr);
  struct Case {
    TMsgDlgType Type;
    unsigned Buttons;
    QString Press;  // empty: Escape
    int Result;
    QMessageBox::Icon Icon;
    int ButtonCount;
    std::string Caption;  // the caption asked for
    QString Title;        // the caption shown; empty: the application's display name
  };
  // A caption asked for wins over the word that belongs to the type; without one, mtConfirmation
  // shows "Confirm", and mtCustom, which has no word, shows the application's display name. Escape
  // gives mrCancel, mrNo or mrOk depending on the buttons, as with the scripted dialogs.
  const Case cases[] = {
      {mtCustom, mbOK | mbCancel, "OK", mrOk, QMessageBox::NoIcon, 2, "", ""},
      {mtCustom, mbOK | mbCancel, "Cancel", mrCancel, QMessageBox::NoIcon, 2, "VARNEX RTM", "VARNEX RTM"},
      {mtCustom, mbOK | mbCancel, "", mrCancel, QMessageBox::NoIcon, 2, "", ""},
      {mtConfirmation, mbYes | mbNo, "Yes", mrYes, QMessageBox::Question, 2, "", "Confirm"},
      {mtConfirmation, mbYes | mbNo, "", mrNo, QMessageBox::Question, 2, "Varnex IDE", "Varnex IDE"},
      {mtWarning, mbYes | mbNo | mbCancel, "No", mrNo, QMessageBox::Warning, 3, "", "Warning"},
      {mtError, mbOK, "", mrOk, QMessageBox::Critical, 1, "", "Error"},
      {mtInformation, mbOK, "OK", mrOk, QMessageBox::Information, 1, "", "Information"},
  };
  for (const Case& c : cases) {
    QString shownText, shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    int shownButtons = 0;
    // Set up before MessageDlg, which blocks. What the box shows is copied out here, while it is
    // sure to exist, and compared after the call.
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) {
        ADD_FAILURE() << "not a message box";
        // Without closing the unexpected window the call below would keep waiting.
        modal->close();
        return;
      }
      shownText = box->text();
      shownTitle = box->windowTitle();
      shownIcon = box->icon();
      shownButtons = static_cast<int>(box->buttons().size());
      if (c.Press.isEmpty()) {
        // A key event goes through the box's own Escape handling, which a direct reject() would
        // bypass. sendEvent delivers it before returning and does not take ownership, so it can
        // live on the stack.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
      } else {
        ClickButton(box, c.Press);
      }
    });
    EXPECT_EQ(Dialogs().MessageDlg("Hello", c.Type, c.Buttons, c.Caption), c.Result) << c.Press.toStdString();
    EXPECT_EQ(shownText, "Hello");
    EXPECT_EQ(shownTitle, c.Title.isEmpty() ? QGuiApplication::applicationDisplayName() : c.Title) << c.Caption;
    EXPECT_EQ(shownIcon, c.Icon);
    EXPECT_EQ(shownButtons, c.ButtonCount);
  }
}

// The outer of two open boxes is dismissed: the inner one stays until it is answered, then the outer returns
// its Escape answer; a dismissed input box is cancelled.
TEST(QtDialogs, ADismissedDialogClosesWithItsEscapeAnswer) {
  SetDialogs(nullptr);
  int inner = -1;
  int openInside = -1;
  // Runs inside the outer box, and sets up the inner box's function before opening that box. At
  // this point only the outer is open, so openInside is 1.
  WhenModal([&](QWidget*) {
    openInside = Dialogs().OpenDialogs();
    WhenModal([&](QWidget* modal) {
      // Index 0 is the box underneath. Its call cannot return before the inner one has, so the
      // inner must stay visible and still take its click.
      Dialogs().DismissDialog(0);
      EXPECT_TRUE(modal->isVisible());
      ClickButton(qobject_cast<QMessageBox*>(modal), "OK");
    });
    inner = Dialogs().MessageDlg("inner", mtCustom, mbOK | mbCancel);
  });
  EXPECT_EQ(Dialogs().MessageDlg("Save program ?", mtConfirmation, mbYes | mbNo), mrNo);
  EXPECT_EQ(openInside, 1);
  EXPECT_EQ(inner, mrOk);
  EXPECT_EQ(Dialogs().OpenDialogs(), 0);
  // A box left modal would keep input from the other windows and disturb the tests that follow.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  WhenModal([](QWidget*) { Dialogs().DismissDialog(0); });
  std::string value = "kept";
  EXPECT_FALSE(Dialogs().InputQuery("c", "p", value));
  EXPECT_EQ(value, "kept");
}

TEST(QtDialogs, InputQueryShowsCaptionPromptAndValue) {
  SetDialogs(nullptr);
  QString title, label, initial;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    label = dialog->labelText();
    initial = dialog->textValue();
    // The first letter lies outside ASCII and takes two bytes in UTF-8, so the comparison below
    // fails if the text is converted in any other encoding.
    dialog->setTextValue(QString::fromUtf8("ĺ entered"));
    dialog->accept();
  });
  std::string value = "first";
  EXPECT_TRUE(Dialogs().InputQuery("Input message", "Frequency?", value));
  EXPECT_EQ(title, "Input message");
  EXPECT_EQ(label, "Frequency?");
  EXPECT_EQ(initial, "first");
  EXPECT_EQ(value, "ĺ entered");

  // A rejected box leaves the caller's string as it was.
  WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  value = "kept";
  EXPECT_FALSE(Dialogs().InputQuery("c", "p", value));
  EXPECT_EQ(value, "kept");
}

}  // namespace
