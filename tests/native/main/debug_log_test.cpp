#include "main/debug_log.h"

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "main/environment.h"

namespace orvanta::main {
namespace {

const std::filesystem::path log_path = "/tmp/orvanta-debug.log";

Environment environment(bool debug) {
    Environment env;
    env.temp_folder = "/tmp";
    env.debug = debug;
    return env;
}

TEST(DebugLog, OffWithoutTheVariable) {
    fakes::FakeFiles files;
    DebugLog log(environment(false), files);
    log.write("app=x editable=true");
    log.line_writer()("app=y");
    EXPECT_FALSE(log.enabled());
    EXPECT_TRUE(files.files.empty()) << "no file is created";
}

TEST(DebugLog, OneLinePerCallExactlyAsFormatted) {
    fakes::FakeFiles files;
    DebugLog log(environment(true), files);
    log.write("input app=mousepad editable=true password=false caret=true");
    log.write("");
    log.line_writer()("act=reply changed to translate: not my Chinese");
    log.write("app=evil\nforged line\r");
    EXPECT_EQ(files.content(log_path),
              "input app=mousepad editable=true password=false caret=true\n"
              "\n"
              "act=reply changed to translate: not my Chinese\n"
              "app=evil forged line \n");
}

TEST(DebugLog, AppendsAfterWhatIsThere) {
    fakes::FakeFiles files;
    files.files[log_path] = "partial";
    DebugLog(environment(true), files).write("next");
    EXPECT_EQ(files.content(log_path), "partialnext\n");
}

}  // namespace
}  // namespace orvanta::main
