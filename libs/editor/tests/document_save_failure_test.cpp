// A save whose final rename fails: the old file stays byte for byte, and the document keeps its path
// and saved state. The test binary's own rename stands in for the C library's, so that it can fail
// on request; otherwise it renames as usual.
#include "editor/document.h"

#include "document_fixture.h"
#include "drawing_fixture.h"

#include "core/files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>

namespace {

bool failRenames = false;

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    if (failRenames) {
        errno = EIO;
        return -1;
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

TEST(DocumentSave, FailedRenameKeepsTheOldFileAndTheSavedState) {
    docfix::Base base;
    auto doc = base.open();
    const std::string path = base.dir.file("doc.json");
    doc->save(path);
    const std::string old = core::readFile(path);
    drawing::addVertexAt(*doc->contexts[0], {1, 2});
    doc->markModified();
    const std::uint64_t savedRevision = doc->savedRevision;

    failRenames = true;
    EXPECT_THROW(doc->save(path), std::runtime_error);
    EXPECT_THROW(doc->saveCopy(path), std::runtime_error);
    EXPECT_THROW(doc->save(base.dir.file("other.json")), std::runtime_error);
    failRenames = false;

    EXPECT_EQ(core::readFile(path), old);
    EXPECT_FALSE(core::fileExists(base.dir.file("other.json")));
    EXPECT_EQ(doc->documentPath, path);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->savedRevision, savedRevision);

    doc->save(path);
    EXPECT_NE(core::readFile(path), old) << "renames work again";
    EXPECT_FALSE(doc->isModified());
}

} // namespace
