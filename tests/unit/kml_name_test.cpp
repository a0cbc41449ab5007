// A track's display name put into the KML that GPSBabel wrote.
#include "fixture.h"

#include "content/kml_name.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zr45::testing {
namespace {

// GPSBabel's KML of a track, cut to what matters: the document's name, a
// folder's name, the track's folder with a CDATA description, the line's
// placemark.
std::string gpsbabel_kml(const std::string& document_name, const std::string& path_name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
           "  <Document>\n"
           "    <name>" + document_name + "</name>\n"
           "    <snippet>Created Wed Dec 16 14:01:34 2026 GMT</snippet>\n"
           "    <!-- Normal track style -->\n"
           "    <Style id=\"lineStyle\">\n"
           "      <LineStyle>\n"
           "        <color>A000A000</color>\n"
           "        <width>4</width>\n"
           "      </LineStyle>\n"
           "    </Style>\n"
           "    <Folder>\n"
           "      <name>Tracks</name>\n"
           "      <Folder>\n"
           "        <snippet/>\n"
           "        <description>\n"
           "<![CDATA[<table>\n"
           "<tr><td><b>Distance</b> 0.0 ft </td></tr>\n"
           "</table>]]>\n"
           "</description>\n"
           "        <Placemark>\n"
           "          <name>" + path_name + "</name>\n"
           "          <styleUrl>#lineStyle</styleUrl>\n"
           "          <LineString>\n"
           "            <tessellate>1</tessellate>\n"
           "            <coordinates>\n"
           "121.500000,25.086500,100.00\n"
           "</coordinates>\n"
           "          </LineString>\n"
           "        </Placemark>\n"
           "      </Folder>\n"
           "    </Folder>\n"
           "  </Document>\n"
           "</kml>";
}

TEST(KmlNames, TheDocumentAndTheTrackTakeTheNameAndNothingElseChanges)
{
    // The input's names are replaced by the given one. with_kml_names yields a result that tests
    // false when the text is refused, so ASSERT_TRUE stops the test before the dereference below.
    const auto named = with_kml_names(gpsbabel_kml("GPS device", "Path"), "rider_000004711_TRK_2");
    ASSERT_TRUE(named);
    // Both the document's name and the placemark's name take the given name. The expected text
    // comes from the same builder, so the equality also proves that the comment, style, CDATA and
    // coordinates come through byte for byte.
    EXPECT_EQ(*named, gpsbabel_kml("rider_000004711_TRK_2", "rider_000004711_TRK_2"));
}

TEST(KmlNames, TheNameIsEscapedSoTheFileStaysWellFormed)
{
    // The name holds all five XML markup characters ahead of an ordinary suffix.
    const auto named = with_kml_names(gpsbabel_kml("GPS device", "Path"), "<&\"'>_000000001_TRK_0");
    ASSERT_TRUE(named);
    // Each markup character becomes its predefined entity, quotes included, although they appear
    // in element content here.
    const std::string escaped = "&lt;&amp;&quot;&apos;&gt;_000000001_TRK_0";
    EXPECT_EQ(*named, gpsbabel_kml(escaped, escaped));
    // And the result is itself a KML this walk accepts.
    EXPECT_TRUE(with_kml_names(*named, "again"));
}

// One xml_text case. legend becomes the gtest parameter name, so it may hold only letters, digits
// and underscores.
struct TextCase {
    const char* legend;
    std::string text;
    std::string xml;
};

class XmlText : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlText, CharacterDataForAnyUserName)
{
    // xml_text maps arbitrary bytes to character data. Markup is escaped, and bytes that are not
    // valid UTF-8 or are control characters are replaced.
    EXPECT_EQ(xml_text(GetParam().text), GetParam().xml);
}

// Valid multi-byte UTF-8 and tab pass unchanged. Each invalid byte gets its own replacement
// sequence: a Latin-1 byte gives one, a cut three-byte sequence ("\xE2\x82") gives two, and an
// overlong pair gives two. 0x01, 0x1B and NUL give three, and NUL is kept by building that string
// with an explicit length.
INSTANTIATE_TEST_SUITE_P(
    Names, XmlText,
    ::testing::Values(TextCase{"plain", "RIDER 7", "RIDER 7"},
                      TextCase{"markup_characters", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
                      TextCase{"utf8_passes", "Z\xC3\xBCrich \xE2\x82\xAC", "Z\xC3\xBCrich \xE2\x82\xAC"},
                      TextCase{"latin1_byte_is_replaced", "Z\xFCrich", "Z\xEF\xBF\xBDrich"},
                      TextCase{"cut_sequence_is_replaced", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"overlong_encoding_is_replaced", "\xC0\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"control_characters_are_replaced", std::string("a\x01\x1B", 3) + std::string(1, '\0'),
                               "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"tab_stays", "a\tb", "a\tb"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.legend); });

TEST(KmlNames, MarkupInCommentsCdataAndAttributesIsNotTakenForElements)
{
    // This document puts a '>' inside a quoted attribute and a Placemark inside a comment. It also
    // has a name inside CDATA and a name in a Folder. A scanner that looked only for tag text
    // would rename some of these.
    const std::string kml = "<kml><Document id=\"a>b\">"
                            "<!-- <Placemark><name>old</name></Placemark> -->"
                            "<name>old</name>"
                            "<description><![CDATA[<name>old</name>]]></description>"
                            "<Folder><name>old</name></Folder>"
                            "</Document></kml>";
    const auto named = with_kml_names(kml, "new");
    ASSERT_TRUE(named);
    // Only the Document's own name changes. The comment, the CDATA and the Folder's name keep
    // "old", so only real elements are matched, and a Folder's name is not touched.
    EXPECT_EQ(*named, "<kml><Document id=\"a>b\">"
                      "<!-- <Placemark><name>old</name></Placemark> -->"
                      "<name>new</name>"
                      "<description><![CDATA[<name>old</name>]]></description>"
                      "<Folder><name>old</name></Folder>"
                      "</Document></kml>");
}

TEST(KmlNames, AMissingOrEmptyNameIsGivenOne)
{
    // An empty <name/> in the Placemark is filled in. A Document with no name element gets one
    // inserted as its first child.
    EXPECT_EQ(with_kml_names("<kml><Document><Placemark><name/></Placemark></Document></kml>", "n"),
              "<kml><Document><name>n</name><Placemark><name>n</name></Placemark></Document></kml>");
    // An inserted element reuses the prefix of its parent, here k:. A Placemark without a name
    // element stays self-closing and is not given one.
    EXPECT_EQ(with_kml_names("<k:kml xmlns:k=\"x\"><k:Document><k:Placemark/></k:Document></k:kml>", "n"),
              "<k:kml xmlns:k=\"x\"><k:Document><k:name>n</k:name><k:Placemark/></k:Document></k:kml>");
}

struct BadCase {
    const char* legend;
    std::string text;
};

class NotAKml : public ::testing::TestWithParam<BadCase> {};

TEST_P(NotAKml, IsLeftAlone)
{
    // Each text below is refused outright and no renamed copy is produced.
    EXPECT_FALSE(with_kml_names(GetParam().text, "n"));
}

// Text is refused when it is empty, cut after 600 characters, or has crossed tags, and also when
// it has no KML Document (a GPX root). Trailing text, a second root, an unquoted attribute, an
// unterminated comment or a DOCTYPE with an internal entity also cause a refusal.
INSTANTIATE_TEST_SUITE_P(
    Texts, NotAKml,
    ::testing::Values(BadCase{"empty", ""},
                      BadCase{"cut_short", gpsbabel_kml("a", "b").substr(0, 600)},
                      BadCase{"crossed_tags", "<kml><Document><name>a</Document></name></kml>"},
                      BadCase{"no_document", "<gpx><trk><name>a</name></trk></gpx>"},
                      BadCase{"text_after_the_root", "<kml><Document/></kml>junk"},
                      BadCase{"two_roots", "<kml><Document/></kml><kml/>"},
                      BadCase{"unquoted_attribute", "<kml a=b><Document/></kml>"},
                      BadCase{"open_comment", "<kml><Document/><!-- </kml>"},
                      BadCase{"doctype", "<!DOCTYPE kml [<!ENTITY e \"x\">]><kml><Document/></kml>"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.legend); });

// Fixture with a scratch directory and a session whose messages go to a recording front end. The
// members are built in declaration order before the constructor body runs, so &ui is already valid
// when it is handed to s.
class KmlFile : public ::testing::Test {
protected:
    KmlFile() { s.set_front_end(&ui); }
    std::string path(const char* name) const { return (dir.path / name).string(); }
    std::string read(const char* name) const
    {
        // Binary mode keeps the bytes exact. A missing file gives an empty string, because the
        // failed stream yields the end iterator at once.
        std::ifstream f(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    ScratchDir dir{"zr45_kml_"};
    RecordingFrontEnd ui;
    Session s;
};

TEST_F(KmlFile, TheFileIsReplacedByTheNamedOne)
{
    // The temporary ofstream is destroyed at the end of this statement, which closes and flushes
    // the file before write_kml_name reads it.
    std::ofstream(path("t.kml"), std::ios::binary) << gpsbabel_kml("GPS device", "Path");
    // The '&' in the name must arrive escaped in both names.
    EXPECT_TRUE(write_kml_name(s, path("t.kml"), "a&b"));
    EXPECT_EQ(read("t.kml"), gpsbabel_kml("a&amp;b", "a&amp;b"));
    // A successful rename writes nothing to the session log.
    EXPECT_TRUE(s.log.lines().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);  // no temporary left
}

TEST_F(KmlFile, AMissingOrForeignFileIsReportedAndLeftAsItWas)
{
    // A missing file is reported, not created.
    EXPECT_FALSE(write_kml_name(s, path("none.kml"), "n"));
    EXPECT_FALSE(std::filesystem::exists(path("none.kml")));
    // A truncated document must be left byte for byte as it was.
    std::ofstream(path("cut.kml"), std::ios::binary) << "<kml><Document><name>a</name>";
    EXPECT_FALSE(write_kml_name(s, path("cut.kml"), "n"));
    EXPECT_EQ(read("cut.kml"), "<kml><Document><name>a</name>");
    // Each failure logs one line: the path, " not renamed: " and a reason. For a missing file the
    // reason includes the system error text.
    EXPECT_EQ(s.log.lines(), (std::vector<std::string>{
                                 path("none.kml") + " not renamed: it cannot be read (No such file or directory)",
                                 path("cut.kml") + " not renamed: it is not a well-formed KML document"}));
    // Failures go only to the log; no message box is shown.
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace zr45::testing
