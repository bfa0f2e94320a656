/*
 * Google Test checks that locale strings map to Windows ANSI code page names, and that the process
 * code page is chosen from the environment. A parameterised table feeds AnsiCodePageForLocale
 * directly. The SystemCodePage fixture clears LC_ALL, LC_CTYPE and LANG before and after each
 * test, so SystemAnsiCodePage sees only the variables the test sets. FromAnsi then decodes narrow
 * strings with the page chosen that way.
 */
#include "model/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct LocaleCase
{
    const char* locale;
    const char* codePage;
};

class AnsiCodePageForLocaleTest : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(AnsiCodePageForLocaleTest, PicksWindowsCodePageOfTheLanguage)
{
    EXPECT_EQ(AnsiCodePageForLocale(QString::fromLatin1(GetParam().locale)), GetParam().codePage);
}

// Codeset suffixes such as ".UTF-8" do not change the result. "sr_RS" maps to windows-1251, and
// the "@latin" modifier moves it to windows-1250. "C", "POSIX" and the empty string fall back to
// windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiCodePageForLocaleTest,
    ::testing::Values(LocaleCase{"cs_CZ.UTF-8", "windows-1250"}, LocaleCase{"sk_SK", "windows-1250"},
                      LocaleCase{"pl_PL.ISO-8859-2", "windows-1250"}, LocaleCase{"hu", "windows-1250"},
                      LocaleCase{"sl_SI", "windows-1250"}, LocaleCase{"hr_HR", "windows-1250"},
                      LocaleCase{"bs_BA", "windows-1250"}, LocaleCase{"ro_RO", "windows-1250"},
                      LocaleCase{"sq_AL", "windows-1250"}, LocaleCase{"sr_RS@latin", "windows-1250"},
                      LocaleCase{"sr_RS.UTF-8@latin", "windows-1250"}, LocaleCase{"sr_RS", "windows-1251"},
                      LocaleCase{"ru_RU.UTF-8", "windows-1251"}, LocaleCase{"uk_UA", "windows-1251"},
                      LocaleCase{"be_BY", "windows-1251"}, LocaleCase{"bg_BG", "windows-1251"},
                      LocaleCase{"mk_MK", "windows-1251"}, LocaleCase{"el_GR", "windows-1253"},
                      LocaleCase{"tr_TR", "windows-1254"}, LocaleCase{"az_AZ", "windows-1254"},
                      LocaleCase{"he_IL", "windows-1255"}, LocaleCase{"ar_EG", "windows-1256"},
                      LocaleCase{"fa_IR", "windows-1256"}, LocaleCase{"ur_PK", "windows-1256"},
                      LocaleCase{"et_EE", "windows-1257"}, LocaleCase{"lv_LV", "windows-1257"},
                      LocaleCase{"lt_LT", "windows-1257"}, LocaleCase{"vi_VN", "windows-1258"},
                      LocaleCase{"th_TH", "windows-874"}, LocaleCase{"ja_JP.UTF-8", "windows-932"},
                      LocaleCase{"zh_CN.UTF-8", "windows-936"}, LocaleCase{"zh_SG", "windows-936"},
                      LocaleCase{"ko_KR", "windows-949"}, LocaleCase{"zh_TW", "windows-950"},
                      LocaleCase{"zh_HK.UTF-8", "windows-950"}, LocaleCase{"en_US.UTF-8", "windows-1252"},
                      LocaleCase{"de_DE", "windows-1252"}, LocaleCase{"C", "windows-1252"},
                      LocaleCase{"C.UTF-8", "windows-1252"}, LocaleCase{"POSIX", "windows-1252"},
                      LocaleCase{"", "windows-1252"}));

class SystemCodePage : public ::testing::Test
{
protected:
    // Clearing the variables on both sides stops the runner's own locale, or an earlier test, from
    // leaking into the results.
    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SystemCodePage, LcAllWinsOverLcCtypeWhichWinsOverLang)
{
    // With none of the three variables set, the page is windows-1252.
    EXPECT_EQ(SystemAnsiCodePage(), "windows-1252");
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(SystemAnsiCodePage(), "windows-1251");
    setenv("LC_CTYPE", "el_GR.UTF-8", 1);
    EXPECT_EQ(SystemAnsiCodePage(), "windows-1253");
    setenv("LC_ALL", "", 1); // set but empty: ignored
    EXPECT_EQ(SystemAnsiCodePage(), "windows-1253");
    setenv("LC_ALL", "pl_PL", 1); // not installed here, and it need not be
    EXPECT_EQ(SystemAnsiCodePage(), "windows-1250");
}

TEST_F(SystemCodePage, FromAnsiDecodesWithIt)
{
    setenv("LANG", "ru_RU", 1);
    // LANG selects windows-1251 here, so these bytes are decoded with that page. A null pointer
    // gives an empty string.
    EXPECT_EQ(FromAnsi("\xcf\xf0\xe8"), QStringLiteral(u"При"));
    EXPECT_TRUE(FromAnsi(nullptr).isEmpty());
}

} // namespace
