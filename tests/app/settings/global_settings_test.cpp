// Global settings by number against Wine's registry: defaults and stored
// values, the whole numbering of GetSetting and SetSetting, the settings that
// go straight to the store, saving the block, and the global filter context.
#include "app/settings/global_settings.h"

#include <cstdlib>
#include <cstring>

#include "app/settings/dialup_settings.h"
#include "app/settings/settings_seams.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

// Adds nothing to CleanStoreTest; each test loads the settings itself from OpenTestStore, so
// GetSetting and SetSetting start out not ready.
class GlobalSettingsTest : public CleanStoreTest {};

// Checks GetSetting's status against the expected one and returns the value either way; callers
// that expect ST_BAD_ARGUMENT ignore the result.
intptr_t Get(int number, StatusCode expected = ST_OK)
{
    // The seed shows whether GetSetting wrote the output: if the output is left untouched, the
    // check sees 12345.
    intptr_t value = 12345;
    EXPECT_EQ(GetSetting(number, &value), expected) << "setting " << number;
    return value;
}

TEST_F(GlobalSettingsTest, NotLoaded)
{
    // A nonzero seed makes it visible that a not-ready read writes 0 into the output.
    intptr_t value = 7;
    EXPECT_EQ(GetSetting(5, &value), ST_NOT_READY);
    EXPECT_EQ(value, 0);
    // A null output is reported as a bad argument, even while nothing is loaded.
    EXPECT_EQ(GetSetting(5, nullptr), ST_BAD_ARGUMENT);
    EXPECT_EQ(SetSetting(8, 1), ST_NOT_READY);
    EXPECT_EQ(SaveGlobalSettings(), ST_NOT_READY);
    EXPECT_EQ(LoadGlobalSettings(nullptr), ST_BAD_ARGUMENT);
}

TEST_F(GlobalSettingsTest, DefaultsOfAnEmptyStore)
{
    // The store is empty here, so every value below is the block's default.
    ASSERT_EQ(LoadGlobalSettings(OpenTestStore()), ST_OK);
    // Absent straight-through settings: 1 for Enabled, 0 for the menus, with the read's failure.
    EXPECT_EQ(Get(0, ST_NOT_FOUND), 1);
    EXPECT_EQ(Get(1, ST_NOT_FOUND), 0);
    EXPECT_EQ(Get(2, ST_NOT_FOUND), 0);
    // Pairs of setting number and default value for the numbers read from the block; 19 is a text
    // and is checked on its own.
    struct Expected {
        int number;
        intptr_t value;
    } defaults[] = {{3, 0},  {4, 0x05000438}, {5, 0},  {6, 1},  {7, 0},  {8, 0},
                    {9, 0},  {10, 0},         {11, 0}, {12, 1}, {13, 0}, {14, 0},
                    {15, 1}, {16, 1},         {17, 0}, {18, 10}, {20, 0}, {21, 0},
                    {22, 1}, {23, 0}};
    for (const Expected& e : defaults)
        EXPECT_EQ(Get(e.number), e.value) << "setting " << e.number;
    // Setting 19 returns a pointer to text, which is an empty string rather than null when nothing
    // is stored.
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(19)), "");
    // Geometry numbers are not set; the gaps are not settings.
    for (int number = 24; number <= 51; ++number)
        Get(number, ST_BAD_ARGUMENT);
    Get(-1, ST_BAD_ARGUMENT);
}

// Each value is put under its store name before loading, so the load must map names to numbers and
// convert types.
TEST_F(GlobalSettingsTest, StoredValues)
{
    PutText(kStorePath, "ProxySocksServer", "socks.example.org");
    PutNumber(kStorePath, "ProxySocksParam", 0x04000400);
    // A one-byte binary value is widened to the number it holds, so setting 5 reads 2.
    PutRaw(kStorePath, "Check On Start", REG_BINARY, {2});
    PutNumber(kStorePath, "NewMailVisual", 7);
    // The byte 0xFF is sign-extended on load, so setting 16 reads -1.
    PutRaw(kStorePath, "ConfirmMsgDel", REG_BINARY, {0xFF});
    PutText(kStorePath, "RFont", "-13 400 0 204 >Tahoma");
    PutNumber(kStorePath, "NLinesDwnLoad", 25);
    PutText(kStorePath, "DwnRtDir", "C:\\Mail\\");
    PutNumber(kStorePath, "Enabled", 0);
    PutNumber(kStorePath, "MsgDlg_X", 100);
    // -20 stored as an unsigned 32-bit value reads back as -20 through setting 49.
    PutNumber(kStorePath, "ProgressWndY", static_cast<uint32_t>(-20));
    PutText(kStorePath, "MsgDlg_Y", "100");  // not a number: stays unset
    ASSERT_EQ(LoadGlobalSettings(OpenTestStore()), ST_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(3)), "socks.example.org");
    EXPECT_EQ(Get(4), 0x04000400);
    EXPECT_EQ(Get(5), 2);
    EXPECT_EQ(Get(6), 2);   // outside 0..4
    EXPECT_EQ(Get(16), -1); // bytes are sign-extended
    EXPECT_EQ(Get(18), 25);
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(11)), "C:\\Mail\\");
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(19)), "-13 400 0 204 >Tahoma");
    EXPECT_EQ(Get(0), 0);
    EXPECT_EQ(Get(32), 100);
    EXPECT_EQ(Get(49), -20);
    // Setting 33 stays unset because the text in MsgDlg_Y is rejected, and an unset geometry
    // number reports ST_BAD_ARGUMENT.
    Get(33, ST_BAD_ARGUMENT);
}

TEST_F(GlobalSettingsTest, SetSettingNumbering)
{
    ASSERT_EQ(LoadGlobalSettings(OpenTestStore()), ST_OK);
    // 0..2 reach the store at once.
    ASSERT_EQ(SetSetting(0, 0), ST_OK);
    // Settings 0 to 2 are written to the store as soon as they are set; this one lands as a
    // REG_DWORD named SnglClickMenu.
    ASSERT_EQ(SetSetting(2, 3), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(kStorePath, "SnglClickMenu", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Get(0), 0);
    EXPECT_EQ(Get(2), 3);

    // 3 hands the block a new heap text.
    ASSERT_EQ(SetSetting(3, reinterpret_cast<intptr_t>(strdup("proxy"))), ST_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(3)), "proxy");
    ASSERT_EQ(SetSetting(4, 0x04000438), ST_OK);
    ASSERT_EQ(SetSetting(8, 1), ST_OK);
    ASSERT_EQ(SetSetting(21, 1), ST_OK);
    EXPECT_EQ(Get(4), 0x04000438);
    EXPECT_EQ(Get(8), 1);
    EXPECT_EQ(Get(21), 1);
    // Numbers 26 to 49, except 47, can be set and read back by number before anything is saved.
    for (int number = 26; number <= 49; ++number) {
        if (number == 47)
            continue;
        ASSERT_EQ(SetSetting(number, number * 10), ST_OK);
        EXPECT_EQ(Get(number), number * 10);
    }
    // Everything else is changed through the block, not by number.
    for (int number : {5, 6, 7, 9, 10, 11, 12, 18, 19, 20, 22, 23, 24, 25, 47, 50, -1})
        EXPECT_EQ(SetSetting(number, 1), ST_BAD_ARGUMENT) << "setting " << number;
    // Nothing but 0..2 reached the store yet.
    EXPECT_FALSE(GetRaw(kStorePath, "ProxySocksParam", &type, &raw));
    EXPECT_FALSE(GetRaw(kStorePath, "MsgDlg_X", &type, &raw));
}

// A save writes the block's values, while geometry values such as setting 37 wait for
// CloseGlobalSettings.
TEST_F(GlobalSettingsTest, SaveAndCloseWriteTheirShare)
{
    StoreHandle store = OpenTestStore();
    ASSERT_EQ(LoadGlobalSettings(store), ST_OK);
    // The block is edited in place, and SaveGlobalSettings writes those fields.
    GlobalSettings* block = GlobalSettingsBlock();
    block->CheckOnStart = 1;
    block->NLinesDwnLoad = 40;
    block->MailReader = strdup("mail.exe");
    strcpy(block->RFont, "-11 700 1 0 >Arial");
    // Setting 8 changes only in memory; after the reload it reads 0 again.
    ASSERT_EQ(SetSetting(8, 1), ST_OK);
    ASSERT_EQ(SetSetting(37, 15), ST_OK);
    ASSERT_EQ(SaveGlobalSettings(), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(kStorePath, "Check On Start", &type, &raw));
    EXPECT_EQ(raw, std::vector<uint8_t>{1});
    ASSERT_TRUE(GetRaw(kStorePath, "RFont", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_FALSE(GetRaw(kStorePath, "ProxySocksServer", &type, &raw));  // empty: not written
    EXPECT_FALSE(GetRaw(kStorePath, "Txt_X", &type, &raw));             // only at close

    // Closing writes the geometry values and clears the block's Store, after which the same handle
    // can be loaded again.
    CloseGlobalSettings();
    EXPECT_EQ(GlobalSettingsBlock()->Store, nullptr);
    ASSERT_TRUE(GetRaw(kStorePath, "Txt_X", &type, &raw));
    EXPECT_FALSE(GetRaw(kStorePath, "Txt_Y", &type, &raw));  // never set
    ASSERT_EQ(LoadGlobalSettings(store), ST_OK);
    EXPECT_EQ(Get(37), 15);
    EXPECT_EQ(Get(18), 40);
    EXPECT_EQ(Get(8), 0);  // never stored
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(10)), "mail.exe");
    // A reload keeps the geometry value that the close wrote.
    ASSERT_EQ(ReloadGlobalSettings(), ST_OK);
    EXPECT_EQ(Get(37), 15);
}

// These globals keep their values between tests, so the filter-context test resets them before
// use.
int g_initCount = 0;
std::vector<void*> g_assigned;
// The seam must be called with the name reserved for the global rules; the first call hands out
// 0x1001, the second 0x1002, and so on.
StatusCode CountingInitialize(const char* name, void** context)
{
    EXPECT_STREQ(name, "_GLB_SETTINGS_");
    ++g_initCount;
    *context = reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + g_initCount));
    return ST_OK;
}
// Records every context assigned, including the null one passed at close.
void RecordAssign(void* context)
{
    g_assigned.push_back(context);
}
// The close seam nulls the context it is given and succeeds.
StatusCode ForgetClose(void** context)
{
    *context = nullptr;
    return ST_OK;
}

TEST_F(GlobalSettingsTest, GlobalFilterContext)
{
    // Without the plug-in there is no context, and asking again retries.
    ASSERT_EQ(LoadGlobalSettings(OpenTestStore()), ST_OK);
    EXPECT_EQ(Get(23), 0);
    // The second seam is left null; the test uses only the initialize, assign and close seams.
    FilterContextSeams seams{CountingInitialize, nullptr, RecordAssign, ForgetClose};
    SetFilterContextSeams(&seams);
    g_initCount = 0;
    g_assigned.clear();
    EXPECT_EQ(Get(23), 0x1001);
    EXPECT_EQ(Get(23), 0x1001);
    // The context is cached, so the second read does not initialize again.
    EXPECT_EQ(g_initCount, 1);
    CloseGlobalSettings();
    // Closing assigns the context first as 0x1001 and then as null.
    EXPECT_EQ(g_assigned, (std::vector<void*>{reinterpret_cast<void*>(0x1001), nullptr}));
}

TEST_F(GlobalSettingsTest, DialupValues)
{
    // Saving before LoadDialupSettings reports not ready.
    EXPECT_EQ(SaveDialupSettings(), ST_NOT_READY);
    StoreHandle store = OpenTestStore();
    ASSERT_EQ(LoadDialupSettings(store), ST_OK);
    DialupSettingsRecord* d = DialupSettings();
    EXPECT_EQ(d->UseAutoDial, 0);
    EXPECT_EQ(d->UseAutoHangUp, 1);
    EXPECT_EQ(d->DialUpEntry, nullptr);
    d->UseAutoDial = 1;
    EXPECT_EQ(SaveDialupSettings(), ST_BAD_ARGUMENT);  // auto dial without an entry
    d->DialUpEntry = strdup("Provider");
    EXPECT_EQ(SaveDialupSettings(), ST_OK);
    // After the store is forgotten, the load below reads back what the save wrote.
    ForgetDialupStore();
    ASSERT_EQ(LoadDialupSettings(store), ST_OK);
    EXPECT_EQ(DialupSettings()->UseAutoDial, 1);
    EXPECT_STREQ(DialupSettings()->DialUpEntry, "Provider");
}

}  // namespace
