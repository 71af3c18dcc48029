// The small start-up rules: the test profile, the translation-key check and the
// start-at-login argument.
#include <gtest/gtest.h>

#include "fakes/environment_variables.h"
#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "main/api_keys.h"
#include "main/environment.h"
#include "main/test_profile.h"

namespace orvanta::main {
namespace {

using nlohmann::json;

TEST(TestProfile, KeepsOnlyLettersDigitsAndHyphens) {
    struct Case {
        const char* value;
        const char* name;  // nullptr: no test profile
    };
    const Case cases[] = {
        {"dev-1", "dev-1"},
        {"QA run_2", "QArun2"},
        {"../x", "x"},
        {"/etc/passwd", "etcpasswd"},
        {"a.b\\c", "abc"},
        {"测试", nullptr},
        {"测试-7", "-7"},
        {"Ünïcode", "ncode"},
        {"", nullptr},
        {"  ._/", nullptr},
        {"\xff\xfe" "abc", nullptr},  // not valid text: treated as unset
    };
    for (const auto& c : cases) {
        auto name = test_profile_name(c.value);
        if (c.name) {
            ASSERT_TRUE(name) << c.value;
            EXPECT_EQ(*name, c.name);
        } else {
            EXPECT_FALSE(name) << c.value;
        }
    }
}

TEST(TestProfile, FolderLivesUnderTheTemporaryFolder) {
    Environment env;
    env.temp_folder = "/tmp";
    EXPECT_FALSE(test_profile(env)) << "unset";
    env.test_profile = "dev-1";
    EXPECT_EQ(test_profile(env), std::filesystem::path("/tmp/orvanta-test-profiles/dev-1"));
    env.test_profile = "...";
    EXPECT_FALSE(test_profile(env));
}

TEST(TestProfile, FolderMustBeOurs) {
    const std::filesystem::path folder = "/tmp/orvanta-test-profiles/dev-1";
    {
        fakes::FakeFiles files;
        EXPECT_TRUE(prepare_test_profile_folder(folder, files));
        EXPECT_TRUE(files.folders.count(folder));
        EXPECT_TRUE(files.folders.count(folder.parent_path()));
    }
    for (const auto& unowned : {folder, folder.parent_path()}) {
        fakes::FakeFiles files;
        files.unowned_folders.insert(unowned);
        EXPECT_FALSE(prepare_test_profile_folder(folder, files)) << "another user owns " << unowned;
    }
}

TEST(HasApiKey, AnyOfTheThreeKeysNotBlank) {
    struct Case {
        json settings;
        bool has_key;
    };
    const Case cases[] = {
        {json::object(), false},
        {{{"apiKey", "   "}}, false},
        {{{"apiKey", "\u3000\t\n"}}, false},  // Unicode white space counts as blank
        {{{"apiKey", nullptr}, {"qwenKey", 5}, {"deepseekKey", ""}}, false},
        {{{"notionToken", "x"}, {"ovRefresh", "r"}}, false},
        {{{"apiKey", " k "}}, true},
        {{{"apiKey", " "}, {"qwenKey", "q"}}, true},
        {{{"deepseekKey", "sk-1"}}, true},
    };
    for (const auto& c : cases) {
        fakes::FakeFiles files;
        fakes::FakeProtector protector;
        auto store = settings::Store::load("/data", files, protector);
        store->set(c.settings);
        EXPECT_EQ(has_api_key(*store), c.has_key) << c.settings.dump();
    }
}

TEST(StartedByAutostart, ExactWholeArgument) {
    struct Case {
        std::vector<std::string> arguments;
        bool autostart;
    };
    const Case cases[] = {
        {{"/usr/bin/orvanta"}, false},
        {{"/usr/bin/orvanta", "--autostart"}, true},
        {{"--autostart"}, true},  // the program path counts too
        {{"/usr/bin/orvanta", "--AUTOSTART"}, false},
        {{"/usr/bin/orvanta", "--autostart "}, false},
        {{"/usr/bin/orvanta", "--autostart=1"}, false},
        {{"/usr/bin/orvanta", "x", "--autostart"}, true},
        {{"/usr/bin/orvanta", "\xff--autostart"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        Environment env;
        env.arguments = c.arguments;
        EXPECT_EQ(started_by_autostart(env), c.autostart) << ::testing::PrintToString(c.arguments);
    }
}

TEST(ReadEnvironment, TakesArgumentsAndTheKnownVariables) {
    fakes::set_variable("OV_DEBUG", fakes::empty_variables_exist ? "" : "1");
    fakes::set_variable("OV_TEST_PROFILE", "qa");
    fakes::unset_variable("OV_TEST_SERVICES");
    const char* argv[] = {"orvanta", "--autostart"};
    Environment env = read_environment(2, argv, "/tmp");
    EXPECT_TRUE(env.debug) << "an empty value switches the log on";
    EXPECT_EQ(env.test_profile, "qa");
    EXPECT_FALSE(env.test_services);
    EXPECT_EQ(env.arguments, (std::vector<std::string>{"orvanta", "--autostart"}));
    EXPECT_EQ(env.temp_folder, std::filesystem::path("/tmp"));
    fakes::unset_variable("OV_DEBUG");
    fakes::unset_variable("OV_TEST_PROFILE");
    EXPECT_FALSE(read_environment(0, nullptr, "/tmp").debug);
}

}  // namespace
}  // namespace orvanta::main
