// ProgramBytesTest: program files keep their bytes through the editor; what a program shows and reads comes in
// its file's own encoding.
#include "IdeFixture.h"

#include "Helpstruct.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

namespace {

using platform::mrNo;
using platform::mrOk;

// Every byte from 0x20 to 0xFF: no UTF-8, so such a file is edited byte for byte in the Central European set.
std::string AllBytes() {
  std::string bytes;
  for (int c = 0x20; c <= 0xFF; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// The same bytes as a string expression: the quote comes from CHR$.
std::string AllBytesExpression() {
  std::string text = "\"";
  for (char c : AllBytes()) text += c == '"' ? std::string("\" + CHR$(34) + \"") : std::string(1, c);
  return text + "\"";
}

// What the Console window shows, once its batched lines have reached it.
QStringList ConsoleLines(ide::TForm1& w) {
  w.FRunContext->Console->Lines.Flush();
  return w.FRunContext->Console->Memo->document()->toRawText().split(QChar::ParagraphSeparator);
}

class ProgramBytesTest : public IdeTest {
 protected:
  ide::TForm1& Open(const std::string& name, const std::string& bytes) {
    ide::TForm1& w = NewWindow();  // makes the program folder
    Dir.Write("VARNEX programs/" + name, bytes);
    Dialogs.Queue(mrOk, ProgramFolder() + "/" + name);
    w.Openscript1Click();
    return w;
  }
  std::string OnDisk(const std::string& name) { return Dir.Read("VARNEX programs/" + name); }
};

// Opened, checked (which saves a named program), saved with F2 and closed (which saves again): not a byte moves.
TEST_F(ProgramBytesTest, EveryByteSurvivesOpenCheckSaveAndClose) {
  const std::string single = "A$ = " + AllBytesExpression() + "\r\nPRINT A$\r\nPRINT STR$(LENGTH(A$))\r\n";
  const std::string utf8 = "A$ = \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBB\"\r\nPRINT A$\r\nPRINT STR$(LENGTH(A$))";
  struct TCase {
    const char* Name;
    std::string Bytes;
    QString Shown;  // the first Console line
    const char* Length;
  } cases[] = {
      {"single.vxp", single, platform::DecodeText(AllBytes(), platform::TTextEncoding::Windows1250), "224"},
      {"utf8.vxp", utf8, QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBB"), "14"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ide::TForm1& w = Open(c.Name, c.Bytes);
    RunToEnd(w);
    EXPECT_EQ(Beeps, 1) << "the program ran to its end";
    Beeps = 0;
    EXPECT_EQ(OnDisk(c.Name), c.Bytes);
    const QStringList console = ConsoleLines(w);
    ASSERT_GE(console.size(), 2);
    EXPECT_EQ(console[0], c.Shown);
    EXPECT_FALSE(console[0].contains(QChar::ReplacementCharacter));
    EXPECT_EQ(console[1].toStdString(), c.Length);
    Key(w.Memo, Qt::Key_F2);
    EXPECT_EQ(OnDisk(c.Name), c.Bytes);
    w.close();
    EXPECT_EQ(OnDisk(c.Name), c.Bytes);
    EXPECT_TRUE(Shown("MessageDlg").empty());
  }
}

// A character typed into the editor is saved in the file's encoding; one that the encoding cannot hold stops
// the save with a message and leaves the file as it was.
TEST_F(ProgramBytesTest, TypedCharactersAreSavedInTheFilesEncodingOrRefused) {
  struct TCase {
    const char* OnDisk;
    const char* Typed;
    const char* Saved;  // nullptr: refused
  } cases[] = {
      {"PRINT \"caf\xE9\"", "\xC3\xA9", "PRINT \"caf\xE9\"\xE9"},
      {"PRINT \"caf\xE9\"", "\xE2\x82\xAC", "PRINT \"caf\xE9\"\x80"},  // the euro sign is in the set
      {"PRINT \"caf\xE9\"", "\xC3\xB1", nullptr},                       // ñ is not
      {"PRINT \"caf\xC3\xA9\"", "\xE2\x82\xAC", "PRINT \"caf\xC3\xA9\"\xE2\x82\xAC"},
      {"PRINT 1", "\xC3\xA9", "PRINT 1\xC3\xA9"},  // plain ASCII is UTF-8
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Saved ? c.Saved : "refused");
    Dialogs.Log.clear();
    ide::TForm1& w = Open("typed.vxp", c.OnDisk);
    w.Memo->moveCursor(QTextCursor::End);
    Key(w.Memo, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(c.Typed));
    if (!c.Saved) Dialogs.Queue(mrOk);
    Key(w.Memo, Qt::Key_F2);
    EXPECT_EQ(OnDisk("typed.vxp"), c.Saved ? c.Saved : c.OnDisk);
    const std::vector<std::string> messages = Shown("MessageDlg");
    if (c.Saved) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Line 1, column 13 holds the character \"\xC3\xB1\""), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("Nothing was written"), std::string::npos);
    // Closing asks again, as for any save that failed; No leaves the file alone.
    Dialogs.Queue(mrOk);
    Dialogs.Queue(mrNo);
    w.close();
    EXPECT_EQ(OnDisk("typed.vxp"), c.OnDisk);
  }
}

// LENGTH counts the file's bytes: one for a single-byte "é", two for a UTF-8 one, as the launcher counts them.
TEST_F(ProgramBytesTest, TheInterpreterGetsTheFilesOwnBytes) {
  const struct {
    const char* Bytes;
    double Length;
  } cases[] = {{"N = LENGTH(\"\xE9\")", 1}, {"N = LENGTH(\"\xC3\xA9\")", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    ide::TForm1& w = Open("length.vxp", c.Bytes);
    RunToEnd(w);
    EXPECT_EQ(Number(w, "N"), c.Length);
  }
}

// The error column counts the line's bytes; the caret goes to the character that holds that byte.
TEST_F(ProgramBytesTest, TheCaretStandsAtTheErrorInEitherEncoding) {
  const char* const lines[] = {"A$ = \"ee\" + 1 +", "A$ = \"\xE9\xE9\" + 1 +", "A$ = \"\xC3\xA9\xC3\xA9\" + 1 +",
                               "A$ = \"\xF0\x9F\x93\xBB\" + 1 +"};
  int ascii = -1;
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ide::TForm1& w = Open("error.vxp", std::string("A = 1\r\n") + line);
    w.Analyze1Click();
    ASSERT_EQ(w.ListBox->count(), 1);
    const int caret = w.Memo->textCursor().position();
    if (ascii < 0) {
      ascii = caret;
      EXPECT_GT(ascii, 6 + 9) << "the error lies after the literal";
    }
    else EXPECT_EQ(caret, ascii);  // the same character: every line holds two of them before the error
    w.Lines.SetSelStart(0);
    w.ListBox->setCurrentRow(0);
    w.ListBoxDblClick();
    EXPECT_EQ(w.Memo->textCursor().position(), ascii);
  }
}

// Texts that a single-byte program hands to its windows show byte for byte; what the user enters comes back in the
// program's encoding.
TEST_F(ProgramBytesTest, WindowTextsAndEntriesFollowTheProgramsEncoding) {
  struct TCase {
    const char* Name;
    std::string Cafe;  // "café" in the file's encoding
    const char* Length;  // of an entered "é"
  } cases[] = {{"single.vxp", "caf\xE9", "1"}, {"utf8.vxp", "caf\xC3\xA9", "2"}};
  const QString cafe = QString::fromUtf8("caf\xC3\xA9");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Dialogs.Log.clear();
    ide::TForm1& w = Open(c.Name, "MESSAGE \"" + c.Cafe + "\"\r\nOPENGRAPH(\"" + c.Cafe +
                                      "\", 10, 10)\r\nGET \"" + c.Cafe + "\", G$\r\nINPUT I$\r\n"
                                      "PRINT STR$(LENGTH(G$)) + STR$(LENGTH(I$))");
    Dialogs.Queue(mrOk);
    Dialogs.Queue(mrOk, "\xC3\xA9");
    TForm5& console = *w.FRunContext->Console;
    // The user types into the entry once INPUT has armed it.
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
      if (!console.FInputActive) return;
      typist.stop();
      Key(console.Edit, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
      Key(console.Edit, Qt::Key_Return);
    });
    typist.start(5);
    RunToEnd(w);
    const std::vector<std::string> messages = Shown("MessageDlg");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(messages[0].c_str()), cafe);
    const std::vector<std::string> prompts = Shown("InputQuery");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(prompts[0].c_str()), cafe);
    ASSERT_EQ(w.FRunContext->Grafs->Count(), 1u);
    EXPECT_EQ((*w.FRunContext->Grafs)[0].Window->windowTitle(), cafe);
    EXPECT_EQ(ConsoleLines(w).value(0).toStdString(), std::string(c.Length) + c.Length);

    // A watch shows the value as the Console does; its expression is typed, like an entry.
    w.FWatchesWindow->show();
    Dialogs.Queue(mrOk, "G$ + \"\xC3\xA9\"");
    w.FWatchesWindow->Addstringwatch1Click();
    ASSERT_EQ(w.FWatchesWindow->ListBox->count(), 1);
    EXPECT_EQ(w.FWatchesWindow->ListBox->item(0)->text(),
              QString::fromUtf8("G$ + \"\xC3\xA9\"  = \xC3\xA9\xC3\xA9"));
    w.FWatchesWindow->hide();
    w.FStackWindow->show();
    EXPECT_EQ(w.FStackWindow->ListBox->findItems(QString::fromUtf8("Variable: G$, value = '\xC3\xA9'"),
                                                 Qt::MatchExactly).size(), 1);
    w.FStackWindow->hide();
  }
}

// Opened from disk, a UTF-8 file with a byte-order mark shows without the mark and a file of single-byte text in
// the Central European set (its undefined bytes as the C1 controls of their values). A "č" typed into the focused
// editor is saved in the file's encoding, the mark and every other byte kept, and the program runs as shown.
TEST_F(ProgramBytesTest, AByteOrderMarkAndTheCentralEuropeanSetSurviveTypingAndSaving) {
  const QString c = QString::fromUtf8("\xC4\x8D");
  const QString letters = QString::fromUtf8("\xC4\x8D\xC5\xA1\xC5\xBE\xC5\x91\xC5\xB1\xE2\x82\xAC");  // čšžőű€
  const QString undefined = QString(QChar(0x81)) + QChar(0x83) + QChar(0x88) + QChar(0x90) + QChar(0x98);
  struct TCase {
    const char* Name;
    std::string Head;  // the file's bytes before the caret, and after it
    std::string Tail;
    QString Text;        // the literal as shown
    std::string TypedC;  // "č" in the file's encoding
  } cases[] = {
      {"bom.vxp", "\xEF\xBB\xBFPRINT \"", "\xC4\x8D\xC5\xA1\xC5\xBE\xC5\x91\xC5\xB1\xE2\x82\xAC\"\r\nEND", letters,
       "\xC4\x8D"},
      {"central.vxp", "PRINT \"", "\xE8\x9A\x9E\xF5\xFB\x80\x81\x83\x88\x90\x98\"\r\nEND", letters + undefined,
       "\xE8"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    ide::TForm1& w = Open(t.Name, t.Head + t.Tail);
    EXPECT_EQ(w.Memo->toPlainText(), "PRINT \"" + t.Text + "\"\nEND");
    EXPECT_EQ(w.Caption(), std::string("VARNEX Integrated Development Environment - ") + t.Name);
    w.show();  // as the plug-in shows it
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Memo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.Memo);
    w.Lines.SetSelStart(7);  // after the quote
    Key(QApplication::focusWidget(), Qt::Key_unknown, Qt::NoModifier, c);
    EXPECT_EQ(w.Memo->toPlainText(), "PRINT \"" + c + t.Text + "\"\nEND");
    Key(w.Memo, Qt::Key_F2);
    EXPECT_TRUE(Shown("MessageDlg").empty());
    const std::string saved = t.Head + t.TypedC + t.Tail;
    EXPECT_EQ(OnDisk(t.Name), saved);

    // The check (which saves a named program) compiles the first line without the mark; the run shows the literal
    // as the editor does.
    w.Analyze1Click();
    EXPECT_EQ(w.ListBox->count(), 0);
    EXPECT_EQ(OnDisk(t.Name), saved);
    RunToEnd(w);
    EXPECT_EQ(ConsoleLines(w).value(0), c + t.Text);
    w.close();
    EXPECT_EQ(OnDisk(t.Name), saved);
  }
}

}  // namespace
