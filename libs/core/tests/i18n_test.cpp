// Tests of the string catalog: the CSV format, language selection, lookup fallbacks, listeners and
// placeholders.
#include "core/i18n.h"

#include "core/files.h"
#include "test_support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace core::detail {
// Checks the string catalog from CSV text on disk up to translated strings with their arguments
// filled in. The CatalogCsv tests read and write single files, the CatalogTest fixture drives
// folder loading, language choice, lookup and listeners, and the Translate test covers
// placeholders. I18nAccess builds a separate catalog for each fixture test, so no selected
// language or listener leaks between them. The Translate test has to use the shared instance,
// because core::tr takes no catalog. In the catalog tests a folder is loaded first, then a
// language is selected, and only then do lookups give texts.
struct I18nAccess {
    static std::unique_ptr<I18n> make() { return std::unique_ptr<I18n>(new I18n()); }
};
} // namespace core::detail

namespace {

using Table = std::map<std::string, std::string>;

// Sends the text through a real file, so byte-order marks and line ends reach the reader as given.
// The file is overwritten on each call, which lets one folder serve a whole table of cases. The
// checks are EXPECT because the fatal ASSERT forms do not compile in a function that returns a
// value.
Table readText(const test_support::TempDir& dir, const std::string& text) {
    const std::string path = dir.file("t.csv");
    core::writeFile(path, text);
    Table table;
    std::string error;
    EXPECT_TRUE(core::readCatalogCsv(path, table, &error));
    EXPECT_EQ(error, "");
    return table;
}

TEST(CatalogCsv, Read) {
    struct Case {
        const char* name;
        std::string text;
        Table expected;
    };
    // Some literals are split after the byte-order mark because a hex escape takes in every hex
    // digit that follows: "\xBFa" would be one escape, not the mark and an "a". Keys are trimmed
    // before they are judged, so a record whose key is blank is dropped, while texts keep their
    // blanks. In the closing-quote case x ends the quoted part, and the rest up to the comma, y"",
    // is added as it stands.
    const std::vector<Case> cases = {
        {"header, plain and quoted text",
         "key,text\na.b,Hello\nc,\"x, \"\"y\"\" z\"\n",
         {{"a.b", "Hello"}, {"c", "x, \"y\" z"}}},
        {"no header", "a,1\nb,2", {{"a", "1"}, {"b", "2"}}},
        {"header word with blanks", "  KEY \t,text\na,1\n", {{"a", "1"}}},
        {"Key is a header word", "Key,Text\na,1\n", {{"a", "1"}}},
        {"kEy is not a header word", "kEy,text\n", {{"kEy", "text"}}},
        {"header only in the first record", "a,1\nkey,text\n", {{"a", "1"}, {"key", "text"}}},
        {"byte-order mark and header", "\xEF\xBB\xBFkey,text\na,1\n", {{"a", "1"}}},
        {"byte-order mark without header",
         "\xEF\xBB\xBF"
         "a,1\n",
         {{"a", "1"}}},
        {"byte-order mark before a quoted field", "\xEF\xBB\xBF\"a,b\",1\n", {{"a,b", "1"}}},
        {"mark only at the start of the file",
         "a,1\n\xEF\xBB\xBF"
         "b,2\n",
         {{"a", "1"},
          {"\xEF\xBB\xBF"
           "b",
           "2"}}},
        {"CRLF, CR and LF end records",
         "a,1\r\nb,2\rc,3\nd\r\n",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", ""}}},
        {"quoted line breaks kept", "a,\"one\ntwo\r\nthree\"\n", {{"a", "one\ntwo\r\nthree"}}},
        {"repeated key keeps the last text", "a,first\na,second\n", {{"a", "second"}}},
        {"key only maps to the empty text", "a\nb,\n", {{"a", ""}, {"b", ""}}},
        {"keys trimmed, texts kept", " \ta.b \t,  x  \n", {{"a.b", "  x  "}}},
        {"blank lines and comments skipped", "\n  \n#c,x\n  # d,y\n,z\na,1\n", {{"a", "1"}}},
        {"text after a closing quote appended", "a,\"x\"y\"\",z\n", {{"a", "xy\"\""}}},
        {"quote inside a plain field", "a,x\"y\n", {{"a", "x\"y"}}},
        {"quoted key", "\" k \",v\n", {{"k", "v"}}},
        {"extra fields ignored", "a,1,2\n", {{"a", "1"}}},
        {"unterminated quote ends the file", "a,\"abc\nb,2", {{"a", "abc\nb,2"}}},
        {"empty file", "", {}},
        {"empty quoted text", "a,\"\"\n", {{"a", ""}}},
    };
    test_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readText(dir, c.text), c.expected);
    }
}

TEST(CatalogCsv, ReadMissingFileFailsAndClears) {
    test_support::TempDir dir;
    const std::string path = dir.file("missing.csv");
    // The stale entry shows that a failed read empties the table and does not leave old texts
    // behind.
    Table table = {{"stale", "x"}};
    std::string error;
    EXPECT_FALSE(core::readCatalogCsv(path, table, &error));
    EXPECT_EQ(error, "could not read " + path + " (No such file or directory)");
    EXPECT_TRUE(table.empty());
    // The error pointer is optional; failure is still reported by the return value.
    EXPECT_FALSE(core::readCatalogCsv(path, table, nullptr));
}

TEST(CatalogCsv, Field) {
    // A field is quoted when it holds a comma, a quote or a line break, or has a space at either
    // end, and inner quotes are doubled. A leading tab alone does not cause quoting; the reader
    // does not trim texts, so it survives anyway.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"word", "word"},
        {"two words", "two words"},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"\ttab", "\ttab"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(core::csvField(text), expected);
    }
}

TEST(CatalogCsv, WriteAndReadBack) {
    test_support::TempDir dir;
    // Each entry is a text or key that a careless round trip would damage. The key "key" survives
    // because the writer puts its own header first and the reader skips a header in the first
    // record only. The hash is harmless here since it starts the text and not the record.
    const Table table = {
        {"b.plain", "Hello"},       {"a.comma", "x, y"}, {"c.quotes", "\"q\""},  {"d.lines", "1\n2\r\n3\r"},
        {"e.blanks", "  padded  "}, {"f.empty", ""},     {"g.percent", "%1 %%"}, {"h.hash", "#not a comment"},
        {"key", "not the header"},  {"i.tab", "\tx\t"},
    };
    const std::string path = dir.file("out.csv");
    std::string error;
    ASSERT_TRUE(core::writeCatalogCsv(path, table, &error));
    EXPECT_EQ(error, "");
    const std::string text = core::readFile(path);
    EXPECT_EQ(text.substr(0, 9), "key,text\n");
    // Records come out in the order of the map's keys, so a.comma precedes b.plain although the
    // table lists them the other way round. The text "q" has its two quotes doubled and is then
    // wrapped, which makes three on each side.
    EXPECT_THAT(text, testing::HasSubstr("\na.comma,\"x, y\"\nb.plain,Hello\nc.quotes,\"\"\"q\"\"\"\n"));
    // An empty text keeps its comma and is not quoted.
    EXPECT_THAT(text, testing::HasSubstr("\nf.empty,\n"));

    Table back;
    ASSERT_TRUE(core::readCatalogCsv(path, back, nullptr));
    EXPECT_EQ(back, table);
}

TEST(CatalogCsv, WriteFailure) {
    test_support::TempDir dir;
    // The writer does not create missing parent folders, so opening this path fails.
    const std::string path = dir.file("no/such/folder/out.csv");
    std::string error;
    EXPECT_FALSE(core::writeCatalogCsv(path, {{"a", "1"}}, &error));
    EXPECT_EQ(error, "could not write " + path);
}

// Gives every test a new temporary folder and a new catalog with nothing loaded, since the
// framework builds a fixture object per test.
class CatalogTest : public testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { core::writeFile(dir.file(name), text); }
    std::string folder() const { return dir.path().string(); }

    test_support::TempDir dir;
    std::unique_ptr<core::I18n> catalog = core::detail::I18nAccess::make();
};

TEST_F(CatalogTest, LoadFolderListsLanguages) {
    write("en.csv", "key,text\nlang.name,English\n");
    write("de.csv", "key,text\nlang.name,Deutsch\n");
    // A file without lang.name, or with an empty one as in yy.csv, is still listed and uses its
    // code as its name.
    write("xx.csv", "a,1\n");
    write("yy.csv", "lang.name,\n");
    // Has no language code before the extension, so it must not be listed. Neither must the text
    // file or the file in the subfolder.
    write(".csv", "lang.name,Nameless\n");
    write("notes.txt", "lang.name,Notes\n");
    std::filesystem::create_directory(dir.path() / "sub");
    write("sub/fr.csv", "lang.name,Français\n");

    EXPECT_TRUE(catalog->loadFolder(folder()));
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& info : catalog->languages()) found.emplace_back(info.code, info.name);
    // Sorted by code; a directory walk promises no order of its own, so the list cannot just
    // follow it.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"de", "Deutsch"}, {"en", "English"}, {"xx", "xx"}, {"yy", "yy"}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(catalog->language(), ""); // nothing selected yet
    EXPECT_EQ(catalog->lookup("lang.name"), "lang.name");

    test_support::TempDir empty;
    // A folder without languages counts as a failure, and it also drops the list from the earlier
    // load.
    EXPECT_FALSE(catalog->loadFolder(empty.path().string()));
    EXPECT_TRUE(catalog->languages().empty());
}

TEST_F(CatalogTest, SetLanguageNeedsAFolder) {
    write("en.csv", "a,1\n");
    EXPECT_FALSE(catalog->setLanguage("en"));
    // An empty folder name is refused and leaves the catalog without a folder, so selecting "en"
    // still fails.
    EXPECT_FALSE(catalog->loadFolder(""));
    EXPECT_FALSE(catalog->setLanguage("en"));
    EXPECT_TRUE(catalog->loadFolder(folder()));
    EXPECT_FALSE(catalog->setLanguage(""));
    EXPECT_TRUE(catalog->setLanguage("en"));
    EXPECT_EQ(catalog->language(), "en");
}

TEST_F(CatalogTest, LookupFallsBackToEnglishThenToTheKey) {
    write("en.csv", "key,text\ngreet,Hello\nbye,Goodbye\nonly.en,English only\n");
    // The record "bye" has no comma, so its key exists with an empty text. That differs from a key
    // that is not there at all, such as only.en.
    write("de.csv", "key,text\ngreet,Hallo\nbye\n");
    ASSERT_TRUE(catalog->loadFolder(folder()));
    ASSERT_TRUE(catalog->setLanguage("de"));

    EXPECT_EQ(catalog->lookup("greet"), "Hallo");
    EXPECT_EQ(catalog->lookup("bye"), ""); // present with an empty text: no fallback
    EXPECT_TRUE(catalog->has("bye"));
    EXPECT_EQ(catalog->lookup("only.en"), "English only");
    // has() asks the selected language alone, so it can be false for a key that lookup() answers
    // from English.
    EXPECT_FALSE(catalog->has("only.en"));
    EXPECT_EQ(catalog->lookup("no.such.key"), "no.such.key");
    EXPECT_FALSE(catalog->has("no.such.key"));

    // lookup() returns a reference, so an answer for an absent key needs storage that outlives the
    // call. Comparing addresses shows that a repeated lookup reuses the same stored string and
    // that a language change does not move it.
    const std::string& first = catalog->lookup("absent");
    const std::string& second = catalog->lookup("absent");
    EXPECT_EQ(&first, &second);
    ASSERT_TRUE(catalog->setLanguage("en"));
    EXPECT_EQ(&catalog->lookup("absent"), &first); // answers for absent keys live for ever
    EXPECT_EQ(first, "absent");
    EXPECT_EQ(catalog->lookup("bye"), "Goodbye");
}

TEST_F(CatalogTest, ReferenceLoadedOnceAndRefreshedByEnglish) {
    write("en.csv", "only.en,old\n");
    write("de.csv", "greet,Hallo\n");
    ASSERT_TRUE(catalog->loadFolder(folder()));
    ASSERT_TRUE(catalog->setLanguage("de"));
    // This text comes from the English reference, which was read although only "de" was selected.
    EXPECT_EQ(catalog->lookup("only.en"), "old");

    write("en.csv", "only.en,new\n");
    ASSERT_TRUE(catalog->setLanguage("de")); // the reference is not read again
    EXPECT_EQ(catalog->lookup("only.en"), "old");
    ASSERT_TRUE(catalog->setLanguage("en")); // selecting "en" refreshes it
    ASSERT_TRUE(catalog->setLanguage("de"));
    EXPECT_EQ(catalog->lookup("only.en"), "new");
}

TEST_F(CatalogTest, MissingReferenceIsIgnored) {
    // There is no en.csv here: selecting "de" must still succeed, and keys it lacks fall straight
    // through to themselves.
    write("de.csv", "greet,Hallo\n");
    ASSERT_TRUE(catalog->loadFolder(folder()));
    ASSERT_TRUE(catalog->setLanguage("de"));
    EXPECT_EQ(catalog->lookup("greet"), "Hallo");
    EXPECT_EQ(catalog->lookup("only.en"), "only.en");
}

TEST_F(CatalogTest, FailedSetLanguageChangesNothing) {
    write("en.csv", "greet,Hello\n");
    ASSERT_TRUE(catalog->loadFolder(folder()));
    ASSERT_TRUE(catalog->setLanguage("en"));
    int calls = 0;
    // Added after the successful selection, so the count stays 0 unless a failed one notifies.
    catalog->addListener([&calls] { ++calls; });

    EXPECT_FALSE(catalog->setLanguage("fr"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(catalog->language(), "en");
    EXPECT_EQ(catalog->lookup("greet"), "Hello");
    EXPECT_TRUE(catalog->has("greet"));

    // The language is still selected and its texts are in memory, but selecting it again reads the
    // file. That read must fail before the current texts are replaced.
    std::filesystem::remove(dir.file("en.csv"));
    EXPECT_FALSE(catalog->setLanguage("en")); // a vanished file fails too
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(catalog->lookup("greet"), "Hello");
}

TEST_F(CatalogTest, Listeners) {
    write("en.csv", "a,1\n");
    ASSERT_TRUE(catalog->loadFolder(folder()));
    std::vector<std::string> calls;
    int added = 0;
    const int first = catalog->addListener([&] { calls.push_back("first"); });
    // Declared before the second listener, which captures it by reference; the real id is filled
    // in before any listener runs.
    int third = 0;
    const int second = catalog->addListener([&] {
        calls.push_back("second");
        catalog->removeListener(third);
        // The guard adds the extra listener once, however often this callback runs.
        if (added == 0) added = catalog->addListener([&] { calls.push_back("added"); });
    });
    third = catalog->addListener([&] { calls.push_back("third"); });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);

    ASSERT_TRUE(catalog->setLanguage("en"));
    // The list was copied before the call: "third" still runs, "added" waits for the next change.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
    // Ids keep counting up: the new listener gets 4 although 3 was removed just before.
    EXPECT_EQ(added, 4);

    calls.clear();
    catalog->removeListener(first);
    // Removing an unknown id does nothing.
    catalog->removeListener(99);
    // Selecting the language that is already active notifies as well. "third" is gone by now, and
    // "added" takes part for the first time.
    ASSERT_TRUE(catalog->setLanguage("en"));
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "added"}));
}

TEST(Translate, Placeholders) {
    test_support::TempDir dir;
    core::writeFile(dir.file("en.csv"), "key,text\n"
                                        "t.two,%1 and %2\n"
                                        "t.ten,%10\n"
                                        "t.nine,%9%8\n"
                                        "t.percent,100% %%1 %0 %\n"
                                        "t.again,<%1>\n");
    // The instance is shared by the whole process, so this folder and language stay set after the
    // test ends.
    core::I18n& catalog = core::I18n::instance();
    ASSERT_TRUE(catalog.loadFolder(dir.path().string()));
    ASSERT_TRUE(catalog.setLanguage("en"));

    const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    struct Case {
        std::string key;
        std::vector<std::string> args;
        std::string expected;
    };
    // A placeholder is a percent sign and one digit from 1 to 9, so %10 is %1 followed by a 0 and
    // gives "a0". A doubled percent sign is no escape: in %%1 the first sign stays and %1 is
    // replaced, giving %X. Placeholders without an argument stay as written, and inserted
    // arguments are not scanned again, so an argument of %1 comes out as it is. An absent key
    // serves as the text and has its own placeholders filled.
    const std::vector<Case> cases = {
        {"t.two", {"A"}, "A and %2"}, {"t.two", {"A", "B"}, "A and B"},
        {"t.two", {}, "%1 and %2"},   {"t.ten", ten, "a0"},
        {"t.nine", ten, "ih"},        {"t.percent", {"X"}, "100% %X %0 %"},
        {"t.again", {"%1"}, "<%1>"},  {"t.absent %1", {"x"}, "t.absent x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(core::tr(c.key, c.args), c.expected);
    }
    // A single string can be passed without a list and fills %1.
    EXPECT_EQ(core::tr("t.two", std::string("one")), "one and %2");
}

} // namespace
