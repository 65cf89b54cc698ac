// End-to-end runs of the built program: exit status, standard output and
// standard error for the command-line errors, the usage, the texts and the
// log set-up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <string>
#include <vector>

#include "frame/zelvar_main.h"
#include "run.h"

namespace zelvar::test {
namespace {

const std::string try_help = "zelvar: error: Try 'zelvar --help' for more information.\n";

struct error_case {
  std::vector<std::string> args;
  std::string message;  // the first line, after "zelvar: error: "
};

TEST(CommandLine, EveryErrorIsLoggedWithTheHelpHintAndStatusOne) {
  const std::vector<error_case> cases = {
      {{"--bogus"}, "unrecognized option `--bogus'"},
      {{"--Help"}, "unrecognized option `--Help'"},
      {{"--helps"}, "unrecognized option `--helps'"},
      {{"-x"}, "unrecognized option `-x'"},
      {{"--output"}, "option `--output' needs an argument"},
      {{"-o"}, "option `-o' needs an argument"},
      {{"--help=yes"}, "option `--help' does not allow an argument"},
      {{"--no-verbose=1"}, "option `--no-verbose' does not allow an argument"},
      {{"--http-timeout=abc"}, "option `--http-timeout' requires a numeric argument; `abc' is not numeric"},
      {{"--prefetch-threads", "4x"}, "option `--prefetch-threads' requires a numeric argument; `4x' is not numeric"},
      {{"--no-media"},
       "cannot negate option `--no-media' -- only boolean, maybe and accumulating options can be negated"},
      {{"--no-key-bits"},
       "cannot negate option `--no-key-bits' -- only boolean, maybe and accumulating options can be negated"},
      {{"--css-dpi=0"}, "invalid value for option `--css-dpi'"},
      {{"--ssl-cert-type=p12"}, "invalid value for option `--ssl-cert-type'"},
      {{"--ssl-key-type=x"}, "invalid value for option `--ssl-key-type'"},
      {{"--ssl-version=tlsv9"}, "invalid value for option `--ssl-version'"},
      {{"--pdf-profile=PDF/Z"}, "invalid value for option `--pdf-profile'"},
      {{"--key-bits=56"}, "invalid value for option `--key-bits'"},
      {{"--raster-output=p%99d.png"}, "invalid value for option `--raster-output'"},
      {{"--raster-format=gif"}, "invalid value for option `--raster-format'"},
      {{"--raster-jpeg-quality=101"}, "invalid value for option `--raster-jpeg-quality'"},
      {{"--raster-pages=0"}, "invalid value for option `--raster-pages'"},
      {{"--raster-dpi=0"}, "invalid value for option `--raster-dpi'"},
      {{"--raster-background=red"}, "invalid value for option `--raster-background'"},
      {{"--ssl-cert=c.pem", "a.html"}, "SSL client certificate specified without private key"},
      {{"--control", "a", "b"}, "unexpected arguments: a, b"},
      {{"--replay=dir"}, "no output filename or raster output specified"},
      {{"--fileroot=/r", "--remap=http://x/=d", "a.html"}, "incompatible options: --fileroot and --remap"},
      {{"--raster-output=-", "a.html"}, "cannot write multiple raster images to standard output"},
      {{"--raster-output=page.png", "a.html"},
       "--raster-output must include page number (%d) for multi-page output"},
      {{"--raster-output=page%d.xyz", "a.html"}, "set image format with --raster-format"},
      {{"--raster-output=p%d.jpg", "--raster-background=transparent", "a.html"},
       "transparent background incompatible with JPEG format"},
      {{"--replay=dir", "--raster-output=-"}, "cannot write multiple raster images to standard output"},
      {{"http://example.com/a.html"}, "no output filename specified"},
      {{"-o", "-", "--raster-output=-", "--raster-pages=first", "--raster-format=png", "a.html"},
       "cannot write both PDF and raster images to standard output"},
      // A validation error wins over --help.
      {{"--help", "--key-bits=7"}, "invalid value for option `--key-bits'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const zelvar_run r = run_zelvar(c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelvar: error: " + c.message + "\n" + try_help);
  }
}

TEST(CommandLine, NoInputOrSeveralInputsShowTheUsageWithStatusZero) {
  const std::string usage = zelvar_main::usage_hint_text();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a.html", "b.html"}, {"--verbose"}, {"--", "x", "y", "z"}}) {
    const zelvar_run r = run_zelvar(args);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, TextsGoToStandardOutput) {
  const zelvar_run help = run_zelvar({"-v", "--help", "a.html"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out, zelvar_main::help_text());
  EXPECT_EQ(help.err, "");

  const zelvar_run credits = run_zelvar({"--credits", "--no-network"});
  EXPECT_EQ(credits.exit_status, 0);
  EXPECT_EQ(credits.out, zelvar_main::credits_text());

  const zelvar_run version = run_zelvar({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, zelvar_main::version_text(false));
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 2);
  EXPECT_EQ(version.err, "");

  const zelvar_run debug = run_zelvar({"--version", "--debug"});
  EXPECT_EQ(debug.exit_status, 0);
  EXPECT_EQ(std::count(debug.out.begin(), debug.out.end(), '\n'), 5);
  EXPECT_NE(debug.out.find("build-commit: "), std::string::npos);
}

TEST(CommandLine, HelpTextLayout) {
  const std::string help = run_zelvar({"--help"}).out;
  // Long option columns get exactly one blank; continuation lines start at column 30.
  EXPECT_NE(help.find("\n  --allow-copy-for-accessibility Allow copying content for accessibility.\n"),
            std::string::npos);
  EXPECT_NE(help.find("\n  --no-warn-css-unsupported   Do not warn about unsupported CSS features.\n"),
            std::string::npos);
  EXPECT_NE(help.find("\n  --structured-log=TYPE       Enable structured logging on stderr.\n" +
                      std::string(30, ' ') + "[normal|quiet|progress|buffered]\n"),
            std::string::npos);
  EXPECT_EQ(help.find("--prefix"), std::string::npos);
}

TEST(CommandLine, CommandsNotBuiltYetFailClearly) {
  struct not_built_case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<not_built_case> cases = {
      {{"--capture=cap", "a.html"}, "storing a capture is not built yet"},
      {{"--replay=cap", "-o", "x.pdf"}, "replaying a capture is not built yet"},
      {{"--scanfonts", "f.ttf"}, "font scanning is not built yet"},
      {{"--shell", "s.js"}, "the script shell is not built yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const zelvar_run r = run_zelvar(c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    // Nothing but the message: a run that stops before its job still frees
    // what it set up ahead (the leak checker's report would follow it).
    EXPECT_EQ(r.err, "zelvar: error: " + c.message + "\n");
  }
  // Standard input (empty here) converts, and the PDF goes to standard output.
  const zelvar_run piped = run_zelvar({"-", "--no-parallel-downloads"});
  EXPECT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("%PDF-", 0), 0u) << piped.err;
  // Control mode always logs in the buffered structured form, so its error
  // is not on the console.
  const zelvar_run control = run_zelvar({"--control"});
  EXPECT_EQ(control.exit_status, 1);
}

TEST(CommandLine, PageOptionsAreParsedAsCss) {
  // Good values pass silently; the run stops only because a.html is missing.
  const zelvar_run good = run_zelvar({"--page-size=A4", "--page-margin=20mm 1in", "--mirror-margins", "a.html"});
  EXPECT_EQ(good.exit_status, 1);
  EXPECT_EQ(good.err.find("invalid --page"), std::string::npos) << good.err;
  EXPECT_NE(good.err.find("failed to load all input documents"), std::string::npos) << good.err;

  const zelvar_run bad = run_zelvar({"--page-size=A4 sideways", "--page-margin=2em 5", "a.html"});
  EXPECT_NE(bad.err.find("zelvar: warning: invalid --page-size: A4 sideways\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zelvar: warning: invalid --page-margin: 2em 5\n"), std::string::npos) << bad.err;
}

TEST(CommandLine, WarningsOfTheDerivedSettingsDoNotStopTheRun) {
  const zelvar_run r = run_zelvar({"--max-passes=0", "--structured-log=Normal", "--auth-method=basic,bogus",
                                   "--auth-scheme=ftp", "--auth-user=u", "a.html"});
  EXPECT_EQ(r.exit_status, 1);  // only because a.html is missing
  EXPECT_NE(r.err.find("zelvar: error: invalid value for option `--max-passes'\n"), std::string::npos);
  EXPECT_NE(r.err.find("zelvar: warning: unknown value for --structured-log: Normal\n"), std::string::npos);
  EXPECT_NE(r.err.find("zelvar: warning: unrecognised --auth-method: bogus\n"), std::string::npos);
  EXPECT_NE(r.err.find("zelvar: warning: --auth-scheme option has unsupported scheme\n"), std::string::npos);
  EXPECT_NE(r.err.find("failed to load all input documents"), std::string::npos);
}

TEST(CommandLine, PasswordsNeverReachTheLog) {
  const std::string dir = make_temp_dir();
  const zelvar_run r = run_zelvar(
      {"--debug", "--verbose", "--auth-user=someone", "--auth-password=Secret1", "--user-password=Secret2",
       "--owner-password=Secret3", "--ssl-key-password=Secret4", "--auth=http://u:Secret5@host.test/path",
       "--auth=ftp://u:Secret6@host.test/", "--auth=//u:Secret7@/", "--http-proxy=http://p:Secret8@proxy.test/",
       "--log=" + dir + "/log.txt", "--structured-log=normal", "a.html"});
  EXPECT_EQ(r.exit_status, 1);
  const std::string file = read_file(dir + "/log.txt");
  EXPECT_NE(r.err.find("path ignored in --auth option"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zelvar: warning: --auth option ignored: "), std::string::npos) << r.err;
  for (const std::string& text : {r.out, r.err, file}) EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
  ::unlink((dir + "/log.txt").c_str());
  ::rmdir(dir.c_str());
}

TEST(CommandLine, LogFileTakesEveryMessage) {
  const std::string dir = make_temp_dir();
  const zelvar_run r = run_zelvar({"--log=" + dir + "/log.txt", "a.html"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "");
  const std::string file = read_file(dir + "/log.txt");
  EXPECT_NE(file.find("---- begin"), std::string::npos);
  EXPECT_NE(file.find("failed to load all input documents"), std::string::npos);
  EXPECT_NE(file.find("---- end"), std::string::npos);
  ::unlink((dir + "/log.txt").c_str());
  ::rmdir(dir.c_str());

  // A log file that cannot be opened: the console takes over, after saying why.
  const zelvar_run bad = run_zelvar({"--log=/nonexistent-dir/x/log.txt", "a.html"});
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.err.find("zelvar: /nonexistent-dir/x/log.txt: error: "), 0u) << bad.err;
  EXPECT_NE(bad.err.find("failed to load all input documents"), std::string::npos);
}

TEST(CommandLine, UnreadableInputListFails) {
  const std::string dir = make_temp_dir();
  const zelvar_run missing = run_zelvar({"-l", "missing.txt", "-o", "out.pdf"}, dir);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err.find("zelvar: missing.txt: error: "), 0u) << missing.err;
  EXPECT_NE(missing.err.find("zelvar: error: error loading input list\n"), std::string::npos);

  write_file(dir + "/list.txt", "\xEF\xBB\xBF" "a.html\n\n  b.html  \n");
  const zelvar_run ok = run_zelvar({"-l", "list.txt", "-o", "out.pdf"}, dir);
  EXPECT_NE(ok.err.find("failed to load all input documents"), std::string::npos) << ok.err;

  const zelvar_run no_output = run_zelvar({"-l", "list.txt"}, dir);
  EXPECT_EQ(no_output.err, "zelvar: error: no output filename specified\n" + try_help);
  ::unlink((dir + "/list.txt").c_str());
  ::rmdir(dir.c_str());
}

TEST(CommandLine, ClosedOutputPipeEndsTheRunBySigpipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    std::string program = ZELVAR_BINARY;
    std::string arg = "--credits";
    char* argv[] = {program.data(), arg.data(), nullptr};
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(fds[0]);  // the reader is gone before anything is written
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

}  // namespace
}  // namespace zelvar::test
