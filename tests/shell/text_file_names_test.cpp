// Which files the own open dialog's « Fichiers texte » shows, by their real names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_chooser.hpp"
#include "test_support.hpp"

namespace tessavin::shell {
namespace {

// Lower case and without the dot. NOTES.TXT and journal.Log below must match as well, so case does
// not count.
const std::vector<std::string> kExtensions = {"txt", "ini", "log"};

class TextFileNames : public ::testing::Test {
  protected:
    std::string file(const std::string& name, const std::string& bytes) const {
        const auto path = folder_.path(name);
        testing::write_bytes(path, bytes);
        return path;
    }

    testing::ScratchFolder folder_;
};

TEST_F(TextFileNames, TakeWhatTheTypeDatabaseOrTheFirstBytesCallText) {
    // The length is explicit because the bytes include NULs, at which the string would otherwise
    // end.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The order of the tests shows in the pairs: the same image bytes are text as journal.Log,
    // whose extension is asked for, but not as archive.conf, where the bytes decide. photo.png is
    // refused for its name although it holds text. The literal "donn\xe9" is split before "es"
    // because e is a hexadecimal digit and would join the escape.
    const struct {
        const char* name;
        std::string bytes;
        bool text;
    } cases[] = {
        {"notes.txt", "du texte\n", true},
        {"NOTES.TXT", "", true},
        {"journal.Log", png, true},  // an extension asked for, whatever it holds
        {"config.yaml", "a: 1\n", true},
        {"page.xml", "<a/>\n", true},
        {"lancer.sh", "#!/bin/sh\n", true},
        {"README", "Lisez-moi\n", true},
        {"Makefile", "all:\n", true},
        {"CMakeLists.txt", "project(x)\n", true},
        {"serveur.conf", "port = 80\n", true},  // no type by its name: its bytes tell
        {"sans-extension", "juste du texte\n", true},
        {"vide.conf", "", true},
        {"caf\xe9.sh", "echo\n", true},  // a name that is not UTF-8
        {"caf\xe9.conf", "cl\xe9=1\n", true},
        {"photo.png", "pas une image\n", false},  // the name says image
        {"archive.conf", png, false},
        {"donn\xe9"
         "es",
         std::string("\0\1\2\3\xff\xfe", 6), false},
    };
    for (const auto& [name, bytes, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(is_text_file_name(file(name, bytes), kExtensions), text);
    }
}

TEST_F(TextFileNames, NeverReadAFileThatIsNotARegularOne) {
    const auto pipe = folder_.path("tube");
    // None of the three names here has an extension, so the answer depends on what is at the path.
    // The kind of file must be known before any open, which on a pipe without a writer would block
    // the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(is_text_file_name(pipe, kExtensions)) << "opening it would wait for a writer";
    std::filesystem::create_directory(folder_.path("dossier"));
    EXPECT_FALSE(is_text_file_name(folder_.path("dossier"), kExtensions));
    // A missing file is a plain false, not an exception.
    EXPECT_FALSE(is_text_file_name(folder_.path("absent"), kExtensions));
}

}  // namespace
}  // namespace tessavin::shell
