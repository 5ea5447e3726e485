// Tests of assignment and of the receiver words: the requests sent, their conversions and their failures.
#include "ExecuteFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Receiver = ExecuteFixture;

// Marks the coarse frequency scale. Without this bit a request word is the value times 1,000,000;
// with it, the remaining bits are the value times 100,000, which lets values fit that would
// overflow 32 bits otherwise.
constexpr int32_t Bit31 = static_cast<int32_t>(0x80000000u);

// ---- set requests

struct TSetCase {
  const char* Line;
  int32_t Message;
  int32_t WParam;
};

// Values up to 2000 go out on the fine scale, and 2000.00001 is the first case on the coarse one:
// 200,000,001 with bit 31 set. For 25000 the scaled number 2,500,000,000 itself reaches into bit
// 31. The other words cut the fraction towards zero, so -2.5 becomes -2, and keep the low 32 bits,
// so 4294967297 (2^32 + 1) becomes 1.
TEST_F(Receiver, EverySetWordSendsItsRequestWithTheConvertedValue) {
  const TSetCase cases[] = {
      {"RFREQUENCY = 145.5", hcSetFrequency, 145'500'000},
      {"RFREQ = 2000", hcSetFrequency, 2'000'000'000},
      {"RFR = 3000", hcSetFrequency, 300'000'000 | Bit31},
      {"RFR = 2000.00001", hcSetFrequency, 200'000'001 | Bit31},
      {"RFR = 25000", hcSetFrequency, static_cast<int32_t>(2'500'000'000u - 0x80000000u) | Bit31},
      {"RFR = -1", hcSetFrequency, -1'000'000},
      {"RVOLUME = 3.9", hcSetVolume, 3},
      {"RVOL = -0.5", hcSetVolume, 0},
      {"RV = -2.5", hcSetVolume, -2},
      {"RV = 4294967297", hcSetVolume, 1},
      {"RPOWER = 1", hcSetPower, 1},
      {"RPWR = 0", hcSetPower, 0},
      {"RATTEN = 20", hcSetAttenuator, 20},
      {"RATT = 10.7", hcSetAttenuator, 10},
      {"RIFGAIN = 5", hcSetIfGain, 5},
      {"RIFG = 6", hcSetIfGain, 6},
      {"RIFGAINDB = -7", hcSetIfGainDb, -7},
      {"RIFGDB = 8", hcSetIfGainDb, 8},
      {"RAGC = 2", hcSetAgc, 2},
      {"RPREAMP = 1", hcSetPreamp, 1},
      {"rfreq = 145.5", hcSetFrequency, 145'500'000},
      {"LET RV = 9", hcSetVolume, 9},
  };
  for (const TSetCase& c : cases) {
    // Context, program and recorded requests are all reset per case; otherwise the next line would
    // be appended behind the old one and the request count would add up.
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    host.Requests.clear();
    Compile({c.Line});
    EXPECT_EQ(Step(), 0) << c.Line;
    ASSERT_EQ(host.Requests.size(), 1u) << c.Line;
    const THostRequest& r = host.Requests[0];
    EXPECT_EQ(r.Message, c.Message) << c.Line;
    EXPECT_EQ(r.WParam, c.WParam) << c.Line;
    EXPECT_EQ(r.LParam, 0) << c.Line;
    EXPECT_FALSE(r.HasData) << c.Line;
    EXPECT_EQ(e.VarStack->Count(), 0u) << c.Line << ": a set word writes no variable";
    EXPECT_EQ(Line(), 1) << c.Line;
  }
}

// Unlike the other set words, squelch travels in a 28-byte record whose size is passed in LParam.
TEST_F(Receiver, SquelchIsSentInARecord) {
  Compile({"RSQ = 40.9", "RSQUELCH = -1"});
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(host.Requests.size(), 2u);
  for (const THostRequest& r : host.Requests) {
    EXPECT_EQ(r.Message, hcSetSquelch);
    EXPECT_EQ(r.WParam, 1);
    EXPECT_EQ(r.LParam, 28);
    EXPECT_TRUE(r.HasData);
  }
  // The level fills the first four bytes with the lowest byte first, and the initializer leaves
  // the rest zero: 40.9 is cut to 40, and -1 becomes four bytes of 0xFF.
  const uint8_t first[28] = {40};
  EXPECT_EQ(std::memcmp(host.Requests[0].Data.data(), first, 28), 0);
  const uint8_t second[28] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(host.Requests[1].Data.data(), second, 28), 0);
}

// An answer of -1 counts as success, so callers must compare with HostFailure and not test for a
// negative value. After a failure the counter stays on the failed command.
TEST_F(Receiver, AnyHostResultButTheFailureValueIsSuccess) {
  for (int32_t answer : {0, 1, -1, HostFailure}) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    host.DefaultAnswer = answer;
    Compile({"RFREQUENCY = 145.5"});
    if (answer == HostFailure) {
      EXPECT_EQ(Step(), -1);
      EXPECT_EQ(ErrorText(e), "Error 38: Receiver returned error");
      EXPECT_EQ(e.ErrorColumn, 1);
      EXPECT_EQ(Line(), 0);
    } else {
      EXPECT_EQ(Step(), 0) << answer;
      EXPECT_EQ(Line(), 1) << answer;
    }
  }
}

// The value is evaluated completely before the host is called, so an expression error cannot leave
// the receiver half set.
TEST_F(Receiver, AFailingValueSendsNothing) {
  Compile({"RFREQ = 1 / 0"});
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erDivisionByZero);
  EXPECT_TRUE(host.Requests.empty());
}

TEST_F(Receiver, AnIndexListAfterASetWordIsEvaluatedAndIgnored) {
  // The first command sends 4 despite its indices; in the second, the division inside the brackets
  // stops the command before its request, so the count stays at 1.
  AppendRaw(cmLet, "RV[2, 3] = 4");
  AppendRaw(cmLet, "RV[1 / 0] = 4");
  EXPECT_EQ(Step(), 0);
  ASSERT_EQ(host.Requests.size(), 1u);
  EXPECT_EQ(host.Requests[0].WParam, 4);
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(e.ErrorCode, erDivisionByZero);
  EXPECT_EQ(host.Requests.size(), 1u);
}

// Assigning to these names creates ordinary variables, yet reading RSSDBM in an expression still
// asks the host. X therefore gets the -73 of the host and not the stored 5, and the single request
// comes from that read.
TEST_F(Receiver, MuteAndTheDbmReadAreVariablesWhenAssigned) {
  Compile({"RMUTE = 1 : RMU = 2 : RSSDBM = 5 : X = RSSDBM"});
  host.DefaultAnswer = -73;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("RMUTE"), 1);
  EXPECT_EQ(Num("RMU"), 2);
  EXPECT_EQ(Num("RSSDBM"), 5);
  EXPECT_EQ(Num("X"), -73);
  ASSERT_EQ(host.Requests.size(), 1u);
  EXPECT_EQ(host.Requests[0].Message, hcGetValue);
  EXPECT_EQ(host.Requests[0].WParam, hcSignalDbm);
}

// ---- the mode

struct TModeCase {
  const char* Text;
  int32_t Mode;   // -1: no request, error 38
  int32_t Param;  // 0: no hcSetModeParam
};

// The text must match a table entry as a whole, though not in case: "fm1" works, while " AM" and
// "AM " fail. FM1 and FM2 both select mode 2 and add a second request with 6500 or 17000, which
// plain FMN omits. FSK cannot be set, although it is a name that reads can return.
TEST_F(Receiver, ModeTextsFollowTheModeTable) {
  const TModeCase cases[] = {
      {"FM4", 3, 0},  {"FMW", 3, 0},  {"WFM", 3, 0},    {"FM-W", 3, 0}, {"FM1", 2, 6500}, {"fm1", 2, 6500},
      {"FM2", 2, 17000}, {"FMN", 2, 0}, {"FM-N", 2, 0}, {"nfm", 2, 0},  {"AM", 1, 0},     {"LSB", 4, 0},
      {"CW", 0, 0},   {"USB", 5, 0},  {"ISB", 14, 0},   {"DSB", 13, 0}, {"AMS", 8, 0},    {"SAM", 8, 0},
      {"DAB", 9, 0},  {"FMM", 6, 0},  {"FM3", 6, 0},    {"FSK", -1, 0}, {" AM", -1, 0},   {"AM ", -1, 0},
      {"", -1, 0},    {"FM6", -1, 0},
  };
  for (const TModeCase& c : cases) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    host.Requests.clear();
    const std::string line = std::string("RMODE$ = \"") + c.Text + "\"";
    Compile({line});
    // An unknown text is rejected before the host is contacted, so the error here comes with no
    // request at all.
    if (c.Mode < 0) {
      EXPECT_EQ(Step(), -1) << line;
      EXPECT_EQ(e.ErrorCode, erReceiverError) << line;
      EXPECT_TRUE(host.Requests.empty()) << line;
      continue;
    }
    EXPECT_EQ(Step(), 0) << line;
    ASSERT_EQ(host.Requests.size(), c.Param ? 2u : 1u) << line;
    EXPECT_EQ(host.Requests[0].Message, hcSetMode) << line;
    EXPECT_EQ(host.Requests[0].WParam, c.Mode) << line;
    if (c.Param) {
      EXPECT_EQ(host.Requests[1].Message, hcSetModeParam) << line;
      EXPECT_EQ(host.Requests[1].WParam, c.Param) << line;
    }
    EXPECT_FALSE(Exists("RMODE$")) << line;
  }
}

TEST_F(Receiver, ModeSynonymsAndAFailedModeRequest) {
  Compile({"RM$ = \"usb\" : RMOD$ = \"FM2\""});
  // Answers are used up in order: "usb" takes the 0, the mode request of FM2 takes the failure,
  // and the parameter request after it falls back to the default answer.
  host.Answers = {0, HostFailure};
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), -1);  // hcSetMode failed; its parameter request still went out
  EXPECT_EQ(e.ErrorCode, erReceiverError);
  ASSERT_EQ(host.Requests.size(), 3u);
  EXPECT_EQ(host.Requests[2].Message, hcSetModeParam);
  // The counter stays on the second command, the one that failed.
  EXPECT_EQ(Command(), 1);
}

TEST_F(Receiver, AFailedModeParameterRequestIsIgnored) {
  Compile({"RMODE$ = \"FM1\""});
  // The 0 answers the mode request and the failure answers the parameter request. The result of
  // the mode request alone decides the outcome.
  host.Answers = {0, HostFailure};
  EXPECT_EQ(Step(), 0);
}

TEST_F(Receiver, ModeReadsGiveTheModeNames) {
  TVariables v(nullptr, nullptr, &TRecordingHost::Callback);
  // Modes 0 to 14 index ModeNames directly, so the order of that table is part of the interface to
  // the host.
  for (int32_t mode = 0; mode < 15; ++mode) {
    // Load is called for its side effect of clearing the error fields before the next read.
    v.Load("");
    host.DefaultAnswer = mode;
    std::string text;
    ASSERT_TRUE(ReadReceiverText(v, "RMODE$", text));
    EXPECT_EQ(text, ModeNames[mode]);
    EXPECT_EQ(v.ErrorCode, 0);
  }
  EXPECT_EQ(std::string(ModeNames[7]), "FSK");
  EXPECT_EQ(host.Requests.back().Message, hcGetValue);
  EXPECT_EQ(host.Requests.back().WParam, hcMode);
  // 15 is the first number past the table and -1 lies below it. Both are treated like a failed
  // request: the read still returns true, as the word was recognised, but it gives "?" and records
  // an error.
  for (int32_t answer : {15, -1, HostFailure}) {
    v.Load("");
    host.DefaultAnswer = answer;
    for (const char* word : {"RMODE$", "RMOD$", "RM$"}) {
      std::string text;
      ASSERT_TRUE(ReadReceiverText(v, word, text));
      EXPECT_EQ(text, "?") << answer;
      EXPECT_EQ(v.ErrorCode, erReceiverError) << answer;
    }
  }
}

TEST_F(Receiver, ModeReadInAProgram) {
  Compile({"M$ = \"was \" + RMODE$", "N$ = RMODE$"});
  // Mode 8 reads back as "SAM", which is also one of the two texts that set it (the other is
  // "AMS"). The 15 makes the second line fail.
  host.Answers = {8, 15};
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Str("M$"), "was SAM");
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(ErrorText(e), "Error 38: Receiver returned error");
}

// ---- numeric reads

struct TReadCase {
  const char* Word;
  int32_t ValueCode;
};

TEST_F(Receiver, EveryNumericReadWordAsksForItsValue) {
  const TReadCase cases[] = {
      {"RFREQUENCY", hcFrequency}, {"RFREQ", hcFrequency}, {"RFR", hcFrequency},   {"RVOLUME", hcVolume},
      {"RVOL", hcVolume},          {"RV", hcVolume},       {"RSSDBM", hcSignalDbm}, {"RSS", hcSignal},
      {"RSSTRENGTH", hcSignal},    {"RPOWER", hcPower},    {"RPWR", hcPower},       {"RATTEN", hcAttenuator},
      {"RATT", hcAttenuator},      {"RPREAMP", hcPreamp},  {"RAGC", hcAgc},         {"RIFGAIN", hcIfGain},
      {"RIFG", hcIfGain},          {"RIFGAINDB", hcIfGainDb}, {"RIFGDB", hcIfGainDb},
  };
  // One answer for all words shows which of them scale it: frequency words divide by 1,000,000 and
  // give 42, the others return the number as it is.
  host.DefaultAnswer = 42'000'000;
  for (const TReadCase& c : cases) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    host.Requests.clear();
    Compile({std::string("X = ") + c.Word});
    EXPECT_EQ(Step(), 0) << c.Word;
    ASSERT_EQ(host.Requests.size(), 1u) << c.Word;
    EXPECT_EQ(host.Requests[0].Message, hcGetValue) << c.Word;
    EXPECT_EQ(host.Requests[0].WParam, c.ValueCode) << c.Word;
    EXPECT_EQ(host.Requests[0].LParam, 0) << c.Word;
    EXPECT_FALSE(host.Requests[0].HasData) << c.Word;
    EXPECT_DOUBLE_EQ(Num("X"), c.ValueCode == hcFrequency ? 42.0 : 42'000'000.0) << c.Word;
  }
}

// A return of false means that the name is not a receiver word and may be looked up elsewhere. For
// that, the output must stay untouched and the host must not be asked. Names have to match in
// full, including the $.
TEST_F(Receiver, NamesThatAreNoReadWords) {
  TVariables v(nullptr, nullptr, &TRecordingHost::Callback);
  // Values no read would leave by chance, so that a write to the output shows up below.
  double value = 5;
  std::string text = "kept";
  for (const char* name : {"RMUTE", "RMU", "X", "", "RFREQUENCYX", "RFREQ$", "R", "RSQUELCHES"}) {
    EXPECT_FALSE(ReadReceiverNumber(v, name, value)) << name;
  }
  for (const char* name : {"RMODE", "RXMODEL", "A$", "", "RMODES$"}) {
    EXPECT_FALSE(ReadReceiverText(v, name, text)) << name;
  }
  EXPECT_TRUE(host.Requests.empty());
  EXPECT_EQ(value, 5);
  EXPECT_EQ(text, "kept");
}

// Reverses the frequency scaling: 300,000,000 with bit 31 set is divided by 100,000 and gives
// 3000. An answer of -1 has all bits set, so the lower 31 bits, 2147483647, give 21474.83647.
// Volume is read as a signed number, but the squelch level as an unsigned one, so there -1 becomes
// 4294967295.
TEST_F(Receiver, ReadConversions) {
  struct TCase {
    const char* Word;
    int32_t Answer;
    // Level that the host writes into the squelch record; the other words ignore it.
    int32_t Level;
    double Expected;
  };
  const TCase cases[] = {
      {"RFREQ", 145'500'000, 0, 145.5},
      {"RFREQ", 300'000'000 | Bit31, 0, 3000},
      {"RFREQ", 0x7FFFFFFF, 0, 2147.483647},
      {"RFREQ", -1, 0, 21474.83647},
      {"RV", -1, 0, -1},
      {"RSS", 0x7FFFFFFF, 0, 2147483647},
      {"RSQ", 0, -1, 4294967295.0},
      {"RSQUELCH", 12345, 40, 40},  // the result only decides success
  };
  TVariables v(nullptr, nullptr, &TRecordingHost::Callback);
  for (const TCase& c : cases) {
    v.Load("");
    host.DefaultAnswer = c.Answer;
    host.RecordLevel = c.Level;
    double value = 0;
    ASSERT_TRUE(ReadReceiverNumber(v, c.Word, value)) << c.Word;
    EXPECT_DOUBLE_EQ(value, c.Expected) << c.Word << " " << c.Answer;
    EXPECT_EQ(v.ErrorCode, 0) << c.Word;
  }
}

// The level is returned through the record, not as the host's result.
TEST_F(Receiver, SquelchReadPassesAClearedRecord) {
  TVariables v(nullptr, nullptr, &TRecordingHost::Callback);
  host.RecordLevel = 77;
  EXPECT_EQ(ReadSquelch(v), 77);
  ASSERT_EQ(host.Requests.size(), 1u);
  const THostRequest& r = host.Requests[0];
  EXPECT_EQ(r.Message, hcGetValue);
  EXPECT_EQ(r.WParam, hcSquelch);
  EXPECT_EQ(r.LParam, 28);
  const std::array<uint8_t, 28> cleared{};
  // The recorded bytes are all zero although 77 came back, so they show the record as it was
  // passed in, before the host filled it.
  EXPECT_EQ(r.Data, cleared);
}

TEST_F(Receiver, FrequencySetAndReadBackAgree) {
  // A host that keeps the word it was sent and answers reads with it.
  Compile({"RFREQ = 3000 : A = RFREQ", "RFREQ = 145.5 : B = RFREQ", "RFREQ = 2000 : C = RFREQ"});
  int32_t held = 0;
  for (int step = 0; step < 6; ++step) {
    // Even steps are the assignments and odd steps the reads. The word just sent becomes the next
    // answer, so 3000 makes the round trip on the coarse scale, 145.5 and 2000 on the fine one.
    if (step % 2 == 1) host.Answers = {held};
    EXPECT_EQ(Step(), 0);
    if (step % 2 == 0) held = host.Requests.back().WParam;
  }
  EXPECT_DOUBLE_EQ(Num("A"), 3000);
  EXPECT_DOUBLE_EQ(Num("B"), 145.5);
  EXPECT_DOUBLE_EQ(Num("C"), 2000);
}

TEST_F(Receiver, AFailedReadFailsTheCommandAndKeepsTheCounter) {
  for (const char* line : {"X = RSS", "X = RSQ", "X = 1 + RFREQ * 2", "IF RV > 3 THEN X = 1", "M$ = RMODE$"}) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    host.DefaultAnswer = HostFailure;
    Compile({line});
    EXPECT_EQ(Step(), -1) << line;
    EXPECT_EQ(ErrorText(e), "Error 38: Receiver returned error") << line;
    EXPECT_EQ(e.ErrorColumn, 1) << line;
    EXPECT_EQ(Line(), 0) << line;
  }
  EXPECT_FALSE(Exists("M$"));
}

// ---- texts from the parameter block

std::vector<uint8_t> Block(uint32_t size, const char* serial, const char* model) {
  // The buffer has the full length whatever size it declares. A reader that ignored the declared
  // size would find real text behind it and fail the short cases, without running outside the
  // buffer.
  std::vector<uint8_t> block(HostParamsMinSize, 0);
  std::memcpy(block.data(), &size, sizeof size);
  // strlen leaves out the terminator; the zero fill of the block supplies it.
  std::memcpy(block.data() + HostParamsSerialOffset, serial, std::strlen(serial));
  std::memcpy(block.data() + HostParamsModelOffset, model, std::strlen(model));
  return block;
}

// The size declared in the block bounds each text: at 79 only "SN-" of the serial number lies
// inside it, and at 60 none of it. Absent or cut texts are no error, and neither is a missing
// block.
TEST_F(Receiver, ModelAndSerialNumberComeFromTheParameterBlock) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Params;
    const char* Serial;
    const char* Model;
  };
  const TCase cases[] = {
      {"Full", Block(HostParamsMinSize, "SN-4711", "AR-ONE"), "SN-4711", "AR-ONE"},
      {"None", {}, "", ""},
      {"ShortOfTheModel", Block(90, "SN-4711", "AR-ONE"), "SN-4711", ""},
      {"CutThroughTheSerial", Block(79, "SN-4711", "AR-ONE"), "SN-", ""},
      {"ShortOfBoth", Block(60, "SN-4711", "AR-ONE"), "", ""},
  };
  for (const TCase& c : cases) {
    // The cases are const, so a copy supplies writable bytes for the pointer. It has to outlive v,
    // which is given the address.
    std::vector<uint8_t> params = c.Params;
    TVariables v(nullptr, params.empty() ? nullptr : params.data(), &TRecordingHost::Callback);
    std::string text;
    ASSERT_TRUE(ReadReceiverText(v, "RXMODEL$", text));
    EXPECT_EQ(text, c.Model) << c.Name;
    for (const char* word : {"RXSERNUM$", "RXSN$"}) {
      ASSERT_TRUE(ReadReceiverText(v, word, text));
      EXPECT_EQ(text, c.Serial) << c.Name << " " << word;
    }
    EXPECT_EQ(v.ErrorCode, 0) << c.Name;
  }
  EXPECT_TRUE(host.Requests.empty());
}

// ---- plain assignment

TEST_F(Receiver, AssignmentStoresVariablesAndElements) {
  // DIM takes the sizes in parentheses, elements are addressed in brackets. C shows both kinds of
  // variable in one expression: 7 + 1.5 = 8.5.
  Compile({"A = 1.5 : B$ = \"x\" + \"y\" : DIM N(3) : N[2] = 7 : DIM S$(2, 2) : S$[1, 1] = B$",
           "C = N[2] + A : LET D$ = S$[1, 1]"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("A"), 1.5);
  EXPECT_EQ(Str("B$"), "xy");
  EXPECT_EQ(Num("C"), 8.5);
  EXPECT_EQ(Str("D$"), "xy");
  EXPECT_TRUE(host.Requests.empty());
}

TEST_F(Receiver, TargetIndicesOutliveTheElementsThatTheValueReads) {
  // The target's indices are worked out before the value, whose own element reads must not
  // overwrite them. M[2, 1] receives 5 + 0 + 1 = 6, as unset elements are 0; if the indices of
  // M[0, 0] had replaced the target's, X would read 0.
  Compile({"DIM M(3, 3) : M[1, 2] = 5 : M[2, 1] = M[1, 2] + M[0, 0] + 1 : X = M[2, 1] : M[0, 1] = 2 : Y = M[1, 2]",
           "DIM S$(2) : S$[1] = \"s\" : S$[0] = S$[1] + S$[1] : T$ = S$[0]"});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Num("X"), 6);
  EXPECT_EQ(Num("Y"), 5);
  EXPECT_EQ(Str("T$"), "ss");
}

struct TLetError {
  const char* Text;
  int32_t Error;
  int32_t Column;
};

// Column 0 means that the error was stored without a position, as for an undefined array. In
// "AB[1] 5" the column is 3, directly behind the name and not behind the index list. In "A[1 5"
// the 5 stands at column 5, so the cursor behind it gives 6.
TEST_F(Receiver, AssignmentFailures) {
  const TLetError cases[] = {
      {"A[1] = 5", erUndefinedArray, 0},
      {"A$[1] = \"x\"", erUndefinedArray, 0},
      {"A = 1 / 0", erDivisionByZero, 1},
      {"A[1 5", erRBracketMissing, 6},  // just behind the token found in place of ']'
      {"A 5", erEqualExpected, 2},        // right after the target
      {"AB[1] 5", erEqualExpected, 3},
      {"5 = 1", erGeneralError, 1},
  };
  for (const TLetError& c : cases) {
    ResetRunContext(e);
    ClearProgram(*e.Prog);
    // The text is stored as given instead of going through Compile, so the malformed assignments
    // reach the execution step.
    AppendRaw(cmLet, c.Text);
    EXPECT_EQ(Step(), -1) << c.Text;
    EXPECT_EQ(e.ErrorCode, c.Error) << c.Text;
    EXPECT_EQ(e.ErrorColumn, c.Column) << c.Text;
    EXPECT_EQ(Line(), 0) << c.Text;
    EXPECT_FALSE(Exists("A")) << c.Text;
  }
}

// DIM A(3) provides the indices 0 to 2, so 3 is the first one outside. The DIM has been carried
// out by then, which is why the counter stands on command 1.
TEST_F(Receiver, AssignmentToAnElementOutOfRangeStoresNothing) {
  Compile({"DIM A(3) : A[3] = 1"});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(ErrorText(e), "Error 23: Index out of range");
  EXPECT_EQ(Command(), 1);
}

}  // namespace
