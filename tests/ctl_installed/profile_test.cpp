// Settings profiles through the installed qtx-gpsdoctl: show --json saved to a file, given back
// with apply, compared with diff, and set --dry-run; checked on what the simulated devices
// received (the simulation's record) and on what show prints afterwards.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "ctl_installed/installed_run.h"

namespace qtx::testing {
namespace {

// Checks that settings survive the way from show --json through a file and back to a device. The
// fixture writes each profile into a temporary folder, and separate runs of the program then read
// it by path. What one run changes reaches the next only through the simulated family they share,
// so the order of runs within a test matters. Exit code 0 stands for success or no difference, 2
// for a refusal before anything is sent, and 3 for a device whose settings differ from those asked
// for.
const QString kTwoOutputs = QStringLiteral("QTX8A10473");
const QString kSingleOutput = QStringLiteral("QTX10B20981");

// googletest builds a new fixture for each test, so the folder and the file numbering start afresh
// every time.
class InstalledProfile : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder to write to.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Each call uses the next number, so a test can hold several profiles at once. The file is
  // closed when the function returns, which puts the whole text on disk before another process
  // opens it. The open is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  QString Write(const std::string& text) {
    const QString path = dir.filePath(QStringLiteral("profile%1.json").arg(++files));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
  static ProgramRun Show(const QString& serial, bool json) {
    QStringList arguments{QStringLiteral("show"), QStringLiteral("--serial"), serial};
    if (json) arguments << QStringLiteral("--json");
    return RunInstalled(arguments);
  }

  QTemporaryDir dir;
  int files = 0;
};

TEST_F(InstalledProfile, ApplyThenShowIsByteIdenticalToTheShowItCameFrom) {
  // Moves the settings off their starting values so that a later reset is visible. 0.9 is chosen
  // well for a round trip, since the device cannot hold it exactly.
  ASSERT_EQ(RunInstalled({QStringLiteral("set"), QStringLiteral("--serial"), kTwoOutputs,
                          QStringLiteral("out1=0.9"), QStringLiteral("out2=12345678.123"),
                          QStringLiteral("fll=on"), QStringLiteral("out2-low-power=on"),
                          QStringLiteral("nmea=on"), QStringLiteral("gnss=gps,galileo"),
                          QStringLiteral("dynmodel=airborne")})
                .exitCode,
            0);
  // Both forms are taken before the reset: the JSON becomes the profile, and the text is a second
  // witness for the comparison afterwards.
  const ProgramRun json = Show(kTwoOutputs, true);
  const ProgramRun text = Show(kTwoOutputs, false);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const QString profile = Write(json.out);

  const ProgramRun fresh = RunInstalled({QStringLiteral("--simulate-reset"), QStringLiteral("show"),
                                         QStringLiteral("--serial"), kTwoOutputs});
  // If the reset had changed nothing, the equalities after apply would hold even if apply did
  // nothing.
  ASSERT_NE(fresh.out, text.out);
  const ProgramRun apply =
      RunInstalled({QStringLiteral("apply"), profile, QStringLiteral("--serial"), kTwoOutputs});
  ASSERT_EQ(apply.exitCode, 0) << apply.err;
  EXPECT_EQ(Show(kTwoOutputs, true).out, json.out);
  EXPECT_EQ(Show(kTwoOutputs, false).out, text.out);
  // 1PPS and NMEA go off before the frequencies, NMEA on after OUT1's low power.
  ASSERT_GE(apply.record.size(), 4u);
  EXPECT_EQ(apply.record[0], "QTX8A10473 " + LiteralReport({0x00, 0x0C, 0x00}));
  EXPECT_EQ(apply.record[1], "QTX8A10473 " + LiteralReport({0x00, 0x0F, 0x00}));
  // 0.9 times 2^32 is 3865470566.4, sent as 3865470566 or 0xE6666666. Lowest byte first that is 66
  // 66 66 E6, followed by a whole part of zero.
  EXPECT_EQ(apply.record[2], "QTX8A10473 " + LiteralReport({0x00, 0x06, 0x66, 0x66, 0x66, 0xE6,
                                                            0x00, 0x00, 0x00, 0x00}));

  const ProgramRun same =
      RunInstalled({QStringLiteral("diff"), profile, QStringLiteral("--serial"), kTwoOutputs});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "");
}

TEST_F(InstalledProfile, DiffNamesTheKeysThatDifferAndSendsNothing) {
  // The out1 text "x" is no frequency, yet the profile is accepted: out1_exact decides when both
  // are present. The values for outputs and dynmodel equal the device's, so they must not show up
  // in the output.
  const QString profile = Write(R"({"model":"QTX-7308","out1_exact":"10000000.5","out1":"x",
                                    "fll":true,"outputs":true,"dynmodel":"stationary"})");
  const ProgramRun diff =
      RunInstalled({QStringLiteral("diff"), profile, QStringLiteral("--serial"), kTwoOutputs});
  EXPECT_EQ(diff.exitCode, 3) << diff.err;
  EXPECT_EQ(diff.out,
            "out1: device 10000000 Hz, profile 10000000.5\n"
            "fll: device off, profile on\n");
  EXPECT_TRUE(diff.record.empty());
}

TEST_F(InstalledProfile, ApplyAllGivesEveryDeviceTheProfile) {
  // With no model member the profile fits both models, which --all needs here.
  const QString profile = Write(R"({"fll":false,"outputs":false})");
  const ProgramRun apply = RunInstalled({QStringLiteral("apply"), profile, QStringLiteral("--all")});
  EXPECT_EQ(apply.exitCode, 0) << apply.err;
  for (const QString& serial : {kTwoOutputs, kSingleOutput}) {
    const std::string shown = Show(serial, false).out;
    // The newlines on both sides match a whole line, so a longer key that merely ends the same way
    // cannot pass.
    EXPECT_NE(shown.find("\noutputs=off\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nfll=off\n"), std::string::npos) << shown;
  }
  const ProgramRun diff = RunInstalled({QStringLiteral("diff"), profile, QStringLiteral("--all")});
  EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;
}

// name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. reason is a part of the expected stderr, not all of it.
struct RefusedProfile {
  const char* name;
  const char* profile;
  const char* reason;
};

// WithParamInterface adds the parameter to a fixture that already derives from Test, so the cases
// can use Write.
class InstalledProfileRefused : public InstalledProfile,
                                public ::testing::WithParamInterface<RefusedProfile> {};

TEST_P(InstalledProfileRefused, Exits2AndSendsNothing) {
  const QString profile = Write(GetParam().profile);
  // Both commands must refuse alike, although diff would send nothing in any case.
  for (const char* command : {"apply", "diff"}) {
    const ProgramRun run = RunInstalled({QString::fromLatin1(command), profile, QStringLiteral("--all")});
    EXPECT_EQ(run.exitCode, 2) << command;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    // With --all this also shows that every device is checked before the first report goes out:
    // the two-output device could take OUT2, but gets nothing because the other cannot.
    EXPECT_TRUE(run.record.empty()) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, InstalledProfileRefused,
    ::testing::Values(
        RefusedProfile{"AnotherModel", R"({"model":"QTX-7310","fll":true})",
                       "QTX8A10473: the profile is for a QTX-7310, this device is a QTX-7308"},
        RefusedProfile{"UnknownMember", R"({"fll":true,"out3":"5"})",
                       "out3: not a member of a settings profile"},
        RefusedProfile{"NotJson", "fll=on", "not a JSON object"},
        RefusedProfile{"ABadValue", R"({"dynmodel":"underwater"})", "dynmodel"},
        // The single-output device of --all takes no OUT2.
        RefusedProfile{"OneDeviceCannotTakeIt", R"({"out2":"5e6"})",
                       "QTX10B20981: out2: the single-output model has no OUT2"}),
    [](const ::testing::TestParamInfo<RefusedProfile>& info) { return std::string(info.param.name); });

TEST_F(InstalledProfile, ApplyToADeviceThatKeepsItsSettingsExits3NamingTheKeys) {
  // The fault is kept with the simulated family, so it is still in force in the apply run below.
  ASSERT_EQ(RunInstalled({QStringLiteral("simulate"), QStringLiteral("fault"),
                          QStringLiteral("reads-back-other")})
                .exitCode,
            0);
  const QString profile = Write(R"({"fll":true,"dynmodel":"airborne"})");
  const ProgramRun apply =
      RunInstalled({QStringLiteral("apply"), profile, QStringLiteral("--serial"), kTwoOutputs});
  // Unlike exit code 2, this comes after sending. Both keys must be named, so the comparison may
  // not stop at the first difference.
  EXPECT_EQ(apply.exitCode, 3);
  EXPECT_NE(apply.err.find("fll: set on, the device reports off"), std::string::npos) << apply.err;
  EXPECT_NE(apply.err.find("dynmodel: set airborne, the device reports stationary"),
            std::string::npos)
      << apply.err;
}

TEST_F(InstalledProfile, DryRunPrintsWhatTheDeviceWillHoldAndSendsNothing) {
  // Low power is switched on first so that the dry run has something to switch off as a
  // consequence of pps=on.
  ASSERT_EQ(RunInstalled({QStringLiteral("set"), QStringLiteral("--serial"), kTwoOutputs,
                          QStringLiteral("out1-low-power=on")})
                .exitCode,
            0);
  const ProgramRun dry = RunInstalled({QStringLiteral("set"), QStringLiteral("--dry-run"),
                                       QStringLiteral("--serial"), kTwoOutputs,
                                       QStringLiteral("out1=0.9"), QStringLiteral("pps=on")});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  // 1PPS takes OUT1 over and switches its low power off again.
  EXPECT_EQ(dry.out,
            "out1=0.899999999906868\n"
            "out1-exact=0.8999999999068677425384521484375\n"
            "pps=on\n"
            "out1-low-power=off\n");
  EXPECT_TRUE(dry.record.empty());
  // The record shows that no report went out; a separate show proves that the stored frequency did
  // not change either.
  EXPECT_NE(Show(kTwoOutputs, false).out.find("\nout1=10000000\n"), std::string::npos);
}

TEST_F(InstalledProfile, ServeEnforcesTheProfileAndTheDeviceKeepsIt) {
  const QString profile = Write(R"({"model":"QTX-7308","fll":true,"dynmodel":"portable"})");
  // serve runs until it is told to stop, so it is started directly instead of through
  // RunInstalled, which waits for the end.
  QProcess serve;
  // waitForReadyRead watches the current read channel, which is stdout by default, while the
  // messages awaited here come on stderr.
  serve.setReadChannel(QProcess::StandardError);
  serve.start(QStringLiteral(QTX_INSTALLED_CTL),
              {QStringLiteral("serve"), QStringLiteral("--simulate"), QStringLiteral("--serial"),
               kTwoOutputs, QStringLiteral("--pty"), dir.filePath(QStringLiteral("link")),
               QStringLiteral("--enforce"), profile});
  ASSERT_TRUE(serve.waitForStarted());
  QByteArray said;
  while (!said.contains("attached") && serve.waitForReadyRead(10000)) said += serve.readAllStandardError();
  said += serve.readAllStandardError();
  EXPECT_TRUE(said.contains("QTX8A10473: the profile given again (fll: off -> on, dynmodel: "
                            "stationary -> portable)"))
      << said.toStdString();
  serve.terminate();
  ASSERT_TRUE(serve.waitForFinished(10000));
  EXPECT_EQ(serve.exitCode(), 0);
  // Read after the service has ended, so the settings are the device's own and not something serve
  // keeps up.
  const std::string shown = Show(kTwoOutputs, false).out;
  EXPECT_NE(shown.find("\nfll=on\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ndynmodel=portable\n"), std::string::npos) << shown;
}

}  // namespace
}  // namespace qtx::testing
