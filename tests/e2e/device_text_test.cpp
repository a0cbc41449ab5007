// Texts from the device as a device may send them: markup characters, path
// separators, no terminating zero. They reach the message log cut at their
// field's length, the file names harmless, the KML names escaped.
#include "harness.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace zr45::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct DeviceText {
    const char* legend;
    std::string user;      // as the device holds it
    std::string firmware;  // as the device holds it
    bool unterminated;
    std::string user_read;      // as the utility reads it
    std::string firmware_read;  // as the utility reads it
    std::string file_start;     // the start of the default log file name
};

void PrintTo(const DeviceText& c, std::ostream* os) { *os << c.legend; }

const DeviceText kTexts[] = {
    {"markup", "A\"<b>&'c", "V1.2<&>\"", false, "A\"<b>&'c", "V1.2<&>\"", "A__b_&'c_000004711_"},
    {"path_separators", "../../x/..", "V1/../..", false, "../../x/..", "V1/../..", ".._.._x_.._000004711_"},
    {"no_terminating_zero", "<ABCDEFGHIJKLMNOPQRSTUVWXYZ>", "V1.2 <&> 0123456789012345678901234567890", true,
     "<ABCDEFGHIJKLMNOPQ", "V1.2 <&> 01234567890123456789012", "_ABCDEFGHIJKLMNOPQ_000004711_"},
};

class DeviceTextE2E : public ::testing::TestWithParam<DeviceText> {
protected:
    void SetUp() override { dir = fs::path(make_temp_dir()) / "work"; fs::create_directory(dir); }
    void TearDown() override { fs::remove_all(dir.parent_path()); }
    fs::path dir;  // the working folder, alone in a folder of its own
};

INSTANTIATE_TEST_SUITE_P(Texts, DeviceTextE2E, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.legend); });

// The name of the KML document, or "" when the file is no well-formed XML.
std::string kml_document_name(const fs::path& path)
{
    QFile f(QString::fromStdString(path.string()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&f);
    std::string name;
    bool in_document = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("Document"))
            in_document = true;
        else if (in_document && xml.name() == QLatin1String("name") && name.empty())
            name = xml.readElementText().toStdString();
    }
    return xml.hasError() ? std::string() : name;
}

TEST_P(DeviceTextE2E, AreCutEscapedAndKeptOutOfFileNames)
{
    const DeviceText& c = GetParam();
    std::vector<std::string> sim_args{"--user", c.user, "--firmware", c.firmware, "--points", "20"};
    if (c.unterminated)
        sim_args.push_back("--unterminated");
    Simulator sim(sim_args);
    const RunResult r =
        run_zr45({"--port", sim.port(), "-C", dir.string(), "connect", "download-log", "tracks-download"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines out = r.out_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), "FW:" + c.firmware_read + " "), out.end()) << r.out;
    const std::string user_end = ",User:" + c.user_read;
    EXPECT_NE(std::find_if(out.begin(), out.end(),
                           [&](const std::string& l) {
                               return l.size() >= user_end.size() &&
                                      l.compare(l.size() - user_end.size(), user_end.size(), user_end) == 0;
                           }),
              out.end())
        << r.out;

    // Everything was written in the working folder, nothing beside or above it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.parent_path()), fs::directory_iterator()), 1);
    int logs = 0;
    int kmls = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        ASSERT_EQ(e.path().parent_path(), dir) << e.path();
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".sbp") {
            ++logs;
            EXPECT_EQ(name.rfind(c.file_start, 0), 0u) << name;
        }
        if (e.path().extension() == ".kml") {
            ++kmls;
            const std::string track = name.substr(3, 1);  // TRKn_...
            EXPECT_EQ(kml_document_name(e.path()), c.user_read + "_000004711_TRK_" + track) << name;
        }
    }
    EXPECT_EQ(logs, 1);
    EXPECT_EQ(kmls, 3);  // the simulator's tracks 0 to 2 hold points
}

}  // namespace
}  // namespace zr45::e2e
