// The matrix grids, the custom-matrix switch and the import and export of .qmatrix files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pages/matrices/inter_matrix_page.h"
#include "pages/matrices/intra_matrix_page.h"
#include "pages/matrices/matrices_page.h"
#include "pages/matrices/qmatrix_file.h"
#include "tests/pages/mpeg4/page_harness.h"

namespace {

// Checks the matrix pages by comparing three places: the texts of the grid's cells, the two
// matrices in the shared CBasePropertyPage data, and the bytes of .qmatrix files. A grid test
// fills the data, loads a page, works its controls and stores, since the data takes over the cells
// only at the store. The file tests act on the data directly, with a ModalDriver answering the
// dialogs that a click opens. Cells are numbered row by row, so Entry(3, 4) is IDC_MATRIX_FIRST +
// 28 and stands for index 28 of a matrix.
int Entry(int row, int column) { return IDC_MATRIX_FIRST + 8 * row + column; }

// Intra comes first and inter second, as in a .qmatrix file, so the result compares directly with
// file contents. The explicit lengths keep a zero byte from ending the string early.
std::string Matrices(const CBasePropertyPage& data) {
    return std::string(reinterpret_cast<const char*>(data.m_intraMatrix), kMatrixSize) +
           std::string(reinterpret_cast<const char*>(data.m_interMatrix), kMatrixSize);
}

// 128 bytes that no default matrix holds.
std::string Pattern(char first = 2) {
    std::string bytes(kQMatrixFileSize, '\0');
    // The index stays below 128, so the modulus never wraps: a first value of 2 gives 2 to 129,
    // and 3 gives 3 to 130. No byte is zero, which import would refuse, and no two are equal, so a
    // shifted entry shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(first + i % 200);
    return bytes;
}

TEST(MatrixGridPage, ClampsEntriesWhenOneLosesTheFocusAndKeepsTheIntraDcFixed) {
    PageHarness harness;
    CBasePropertyPage& data = harness.Data();
    data.m_bCustomMatrices = TRUE;
    auto& intra = harness.Open<CIntraMatrixPage>();
    PageHarness::Load(intra);
    EXPECT_FALSE(IsWindowEnabled(intra.Item(Entry(0, 0))));
    EXPECT_TRUE(IsWindowEnabled(intra.Item(Entry(0, 1))));
    PageHarness::SetText(intra, Entry(3, 4), "300");
    PageHarness::SetText(intra, Entry(7, 7), "");
    // One cell loses the focus here, yet the two filled above are corrected with it: 300 falls to
    // 255, while the empty cell and the typed 1 rise to 2.
    PageHarness::TypeAndLeave(intra, Entry(0, 1), "1");
    EXPECT_EQ("255", PageHarness::Text(intra, Entry(3, 4)));
    EXPECT_EQ("2", PageHarness::Text(intra, Entry(7, 7)));
    EXPECT_EQ("2", PageHarness::Text(intra, Entry(0, 1)));
    EXPECT_EQ(1, harness.TakeChanges());
    PageHarness::Store(intra);
    EXPECT_EQ(255, data.m_intraMatrix[8 * 3 + 4]);
    EXPECT_EQ(2, data.m_intraMatrix[1]);
}

TEST(MatrixGridPage, ResetsToTheStandardMatrixAtTheNextStore) {
    PageHarness harness;
    CBasePropertyPage& data = harness.Data();
    data.m_bCustomMatrices = TRUE;
    std::memset(data.m_intraMatrix, 99, kMatrixSize);
    std::memset(data.m_interMatrix, 99, kMatrixSize);
    auto& intra = harness.Open<CIntraMatrixPage>();
    auto& inter = harness.Open<CInterMatrixPage>();
    // The casts give the list a single element type; none could be deduced from the two different
    // page pointers.
    for (CMatrixGridPage* page : {static_cast<CMatrixGridPage*>(&intra), static_cast<CMatrixGridPage*>(&inter)}) {
        PageHarness::Load(*page);
        PageHarness::Click(*page, IDC_MATRIX_RESET);
    }
    EXPECT_EQ("8", PageHarness::Text(intra, Entry(0, 0)));
    // The reset has rewritten only the cells so far, so the data keeps its 99 until the store.
    EXPECT_EQ(99, data.m_intraMatrix[0]);
    PageHarness::Store(intra);
    PageHarness::Store(inter);
    EXPECT_EQ(0, std::memcmp(kDefaultIntraMatrix, data.m_intraMatrix, kMatrixSize));
    EXPECT_EQ(0, std::memcmp(kDefaultInterMatrix, data.m_interMatrix, kMatrixSize));
    EXPECT_EQ(2, harness.TakeChanges());
}

TEST(MatrixGridPage, LocksTheGridWithoutCustomMatricesAndStoresItUnchanged) {
    PageHarness harness;
    CBasePropertyPage& data = harness.Data();
    data.m_bCustomMatrices = FALSE;
    std::memcpy(data.m_interMatrix, kDefaultInterMatrix, kMatrixSize);
    // Index 9 is row 1, column 1. Changing one entry tells a store that keeps the matrix from one
    // that falls back to the default.
    data.m_interMatrix[9] = 77;
    auto& inter = harness.Open<CInterMatrixPage>();
    PageHarness::Load(inter);
    EXPECT_FALSE(IsWindowEnabled(inter.Item(IDC_MATRIX_RESET)));
    for (int i = 0; i < kMatrixSize; ++i) EXPECT_FALSE(IsWindowEnabled(inter.Item(IDC_MATRIX_FIRST + i))) << i;
    PageHarness::Store(inter);
    EXPECT_EQ(77, data.m_interMatrix[9]);
}

TEST(MatricesPage, HidesImportAndExportWhereTheDeviceOrTheProfileForbidsThem) {
    // Each refusing row differs from the first in one condition, which shows that either condition
    // is enough by itself.
    struct Case {
        VARIANT_BOOL read_only;
        BOOL mpeg_quantisation;
        bool allowed;
    } cases[] = {{VARIANT_FALSE, TRUE, true}, {VARIANT_TRUE, TRUE, false}, {VARIANT_FALSE, FALSE, false}};
    for (const Case& c : cases) {
        PageHarness harness;
        harness.Data().m_vbReadOnly = c.read_only;
        harness.Data().m_constraints.video.bMPEGQuantization = c.mpeg_quantisation;
        harness.Data().m_bCustomMatrices = TRUE;
        auto& page = harness.Open<CMatricesPage>();
        PageHarness::Load(page);
        // A locked box still shows the stored TRUE; only the means to change it goes away.
        EXPECT_TRUE(page.IsChecked(IDC_CUSTOM_MATRICES));
        EXPECT_EQ(c.allowed, IsWindowEnabled(page.Item(IDC_CUSTOM_MATRICES)) != FALSE);
        EXPECT_EQ(c.allowed, PageHarness::IsShown(page.Item(IDC_IMPORT_MATRICES)));
        EXPECT_EQ(c.allowed, PageHarness::IsShown(page.Item(IDC_EXPORT_MATRICES)));
    }
}

class MatrixFiles : public testing::Test {
protected:
    void SetUp() override {
        harness.Data().m_constraints.video.bMPEGQuantization = TRUE;
        PageHarness::Load(page);
        // Discards whatever loading reported, so that a later count covers the test's own clicks.
        harness.TakeChanges();
    }

    // Clicks Import or Export and answers its dialogs; the texts of the message box that followed, if any.
    std::vector<std::wstring> Run(int button, std::vector<ModalDriver::Step> steps) {
        // Read before the move, because a moved-from vector has no guaranteed size.
        size_t expected = steps.size();
        // The driver must exist before the click: the dialogs run modally inside it and wait for
        // an answer.
        ModalDriver driver(std::move(steps));
        PageHarness::Click(page, button);
        EXPECT_EQ(expected, driver.Done());
        return driver.Seen();
    }

    static bool Mentions(const std::vector<std::wstring>& texts, const wchar_t* text) {
        for (const std::wstring& seen : texts) {
            // Whole texts are compared, so a message with further words around it does not match.
            if (seen == text) return true;
        }
        return false;
    }

    TemporaryFolder folder;
    PageHarness harness;
    // This initialiser uses harness, which must therefore stay declared above it. Members are
    // destroyed in reverse order, so the folder outlives the harness.
    CMatricesPage& page = harness.Open<CMatricesPage>();
};

TEST_F(MatrixFiles, ExportWritesExactly128BytesUnderTheDefaultExtensionAndImportRestoresThem) {
    CBasePropertyPage& data = harness.Data();
    const std::string pattern = Pattern();
    std::memcpy(data.m_intraMatrix, pattern.data(), kMatrixSize);
    // Intra holds 2 to 65 and inter 66 to 129, so swapped halves would fail the comparison.
    std::memcpy(data.m_interMatrix, pattern.data() + kMatrixSize, kMatrixSize);
    Run(IDC_EXPORT_MATRICES, {ModalDriver::ChooseFile(folder.Path(L"x"))});
    EXPECT_EQ(pattern, ReadFileBytes(folder.Path(L"x.qmatrix")));

    // Wipes the exported values, so only a working import can bring the pattern back.
    std::memset(data.m_intraMatrix, 16, kMatrixSize);
    std::memset(data.m_interMatrix, 16, kMatrixSize);
    data.m_bCustomMatrices = FALSE;
    Run(IDC_IMPORT_MATRICES, {ModalDriver::ChooseFile(folder.Path(L"x.qmatrix"))});
    EXPECT_EQ(pattern, Matrices(data));
    EXPECT_FALSE(data.m_bCustomMatrices);  // importing does not switch them on
    EXPECT_EQ(2, harness.TakeChanges());
}

TEST_F(MatrixFiles, ImportTakesTheFirst128BytesOfALongerFile) {
    const std::string pattern = Pattern(3);
    WriteFileBytes(folder.Path(L"long.qmatrix"), pattern + "trailing bytes");
    Run(IDC_IMPORT_MATRICES, {ModalDriver::ChooseFile(folder.Path(L"long.qmatrix"))});
    EXPECT_EQ(pattern, Matrices(harness.Data()));
}

TEST_F(MatrixFiles, ImportRefusesShortFilesZeroEntriesAndLockedFilesAndLosesNothing) {
    CBasePropertyPage& data = harness.Data();
    std::memcpy(data.m_intraMatrix, kDefaultIntraMatrix, kMatrixSize);
    std::memcpy(data.m_interMatrix, kDefaultInterMatrix, kMatrixSize);
    const std::string before = Matrices(data);

    std::string zero = Pattern();
    // Byte 100 is entry 36 of the inter matrix. The intra half before it is valid, so an import
    // that copied that half before checking the rest would differ from the saved state.
    zero[100] = '\0';
    WriteFileBytes(folder.Path(L"short.qmatrix"), Pattern().substr(0, 127));
    WriteFileBytes(folder.Path(L"zero.qmatrix"), zero);
    WriteFileBytes(folder.Path(L"locked.qmatrix"), Pattern());
    // A share mode of 0 refuses other opens until the handle is closed, which makes the import
    // fail on a file with valid contents.
    HANDLE lock =
        CreateFileW(folder.Path(L"locked.qmatrix").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    for (const wchar_t* name : {L"short.qmatrix", L"zero.qmatrix", L"locked.qmatrix"}) {
        SCOPED_TRACE(testing::Message() << name);
        auto seen = Run(IDC_IMPORT_MATRICES, {ModalDriver::ChooseFile(folder.Path(name)), ModalDriver::Press(IDOK)});
        EXPECT_TRUE(Mentions(seen, L"Cannot load custom matrices!"));
        EXPECT_TRUE(Mentions(seen, L"Error"));
        EXPECT_EQ(before, Matrices(data));
    }
    CloseHandle(lock);

    // A 1 is a valid entry.
    std::string ones(kQMatrixFileSize, '\1');
    WriteFileBytes(folder.Path(L"ones.qmatrix"), ones);
    Run(IDC_IMPORT_MATRICES, {ModalDriver::ChooseFile(folder.Path(L"ones.qmatrix"))});
    EXPECT_EQ(ones, Matrices(data));
}

TEST_F(MatrixFiles, ExportReportsAFileItCannotWriteAndCancelChangesNothing) {
    WriteFileBytes(folder.Path(L"taken.qmatrix"), "old");
    HANDLE lock =
        CreateFileW(folder.Path(L"taken.qmatrix").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    // The dialog asks before it replaces a file.
    auto seen = Run(IDC_EXPORT_MATRICES, {ModalDriver::ChooseFile(folder.Path(L"taken.qmatrix")),
                                          ModalDriver::Press(IDYES), ModalDriver::Press(IDOK)});
    EXPECT_TRUE(Mentions(seen, L"Cannot write custom matrices!"));
    // Released before the read below, which the share mode of 0 would otherwise refuse as well.
    CloseHandle(lock);
    EXPECT_EQ("old", ReadFileBytes(folder.Path(L"taken.qmatrix")));

    Run(IDC_EXPORT_MATRICES, {ModalDriver::Press(IDCANCEL)});
    EXPECT_EQ(std::string(), ReadFileBytes(folder.Path(L"x.qmatrix")));
    // A failed and a cancelled export give the same count as a successful export followed by an
    // import.
    EXPECT_EQ(2, harness.TakeChanges());
}

}  // namespace
