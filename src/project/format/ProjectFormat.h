#pragma once

#include "planets/model/PlanetRecord.h"
#include "platform/image/Color.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

// The project package's three files: "data1.xml" (the planet list, a keyed
// archive), "data2.xml" (the sceneSettingsList, an XML property list of 31
// texts) and "data3.xml" (the lightColorList, a keyed archive of five
// colours). Encoding turns a composition's values into the files' bytes;
// decoding reads them back as untrusted input and judges each value by the
// rules the composition applies them with.
namespace project {

inline const QString data1FileName = QStringLiteral("data1.xml");
inline const QString data2FileName = QStringLiteral("data2.xml");
inline const QString data3FileName = QStringLiteral("data3.xml");
inline constexpr int sceneSettingsCount = 31;
// Entries a reader needs of the sceneSettingsList; the rest are reserved.
inline constexpr int sceneSettingsRead = 13;

// The most planets a package holds, and size caps per file: far above any
// real composition, low enough to refuse a flood. 100 000 planets with texts
// and colours all of their own (names of 19 characters, numbers of seven
// digits) make a planet list of 44 MB that expands to 5.1 million values
// (at most 52 a planet, however long the texts); the caps leave room above
// that, and what Save writes within them Open reads.
inline constexpr int maxPlanets = 100'000;
inline constexpr qint64 maxPlanetListBytes = qint64(64) * 1024 * 1024;
inline constexpr qint64 maxPlanetListValues = 6'000'000;
inline constexpr qint64 maxSceneSettingsBytes = qint64(1024) * 1024;
inline constexpr qint64 maxLightColorListBytes = qint64(1024) * 1024;

// What a package stores, gathered by the writer.
struct CompositionValues {
    planets::PlanetRecords planets;
    // The texts of the document size fields, valid or not.
    QString documentWidth;
    QString documentHeight;
    int backdropIndex = 0;
    // The seven cameraSettings texts as the scene view gives them.
    QStringList cameraSettings;
    double lightX = 0, lightY = 0, lightZ = 100;
    // The light popover's colour well.
    image::RGBColor lightColor = image::RGBColor::white();
};

struct PackageFiles {
    QByteArray data1;          // planet list
    QByteArray data2;          // sceneSettingsList
    QByteArray data3;          // lightColorList
    qsizetype planetCount = 0; // the planets in data1, as encoded
};

// The 31 texts: width, height, backdrop, the seven camera texts, the light
// position ("%f" each), then eighteen reserved "0".
QStringList sceneSettingsList(const CompositionValues &values);

QByteArray encodePlanetList(const planets::PlanetRecords &planets);
QByteArray encodeSceneSettings(const QStringList &sceneSettings);
QByteArray encodeLightColorList(const image::RGBColor &lightColor);
PackageFiles encodePackage(const CompositionValues &values);

// Whether readPackage takes files of these sizes and this many planets;
// the reason when not.
bool fitsReader(const PackageFiles &files, QString *reason = nullptr);

// A package as read, each value judged; nothing of it has been applied.
struct DecodedPackage {
    // Document size: both texts go into their fields whatever they hold;
    // a field whose text is not valid is shown in red. The window is
    // resized only when both are valid.
    QString widthText;
    QString heightText;
    bool widthValid = false;  // positive integer text, 400 < w <= 6400
    bool heightValid = false; // positive integer text, 300 < h <= 6400
    float width = 0;          // single-precision values of the texts
    float height = 0;
    bool documentSizeValid() const { return widthValid && heightValid; }

    // Set when the stored backdrop is exactly "0" to "5"; else the
    // backdrop stays as it is.
    std::optional<int> backdropIndex;

    // The camera, set only when all five numbers pass (fields of view 30 to
    // 90, x and y any number, z above 0). When it is not set the camera
    // stays, and each camera field whose own present text fails its rule
    // turns red.
    struct Camera {
        float fovX = 45, fovY = 45, x = 0, y = 0, z = 500;
        bool orthographic = false;   // the stored text is exactly "1"
        bool autoDepthRange = false; // likewise
    };
    std::optional<Camera> camera;

    // The light position texts (x, y, z) and whether each is a number text.
    // Only when all three are valid does the light move and do the light
    // fields get the texts; otherwise each invalid one's field turns red
    // and keeps its text.
    std::array<QString, 3> lightTexts;
    std::array<bool, 3> lightValid{false, false, false};
    bool lightPositionValid() const { return lightValid[0] && lightValid[1] && lightValid[2]; }

    // The first colour of the lightColorList.
    image::RGBColor lightColor = image::RGBColor::white();

    // New records of the ten stored values; "value1" to "value5" are "0".
    planets::PlanetRecords planets;
};

// Why a package was refused: the file at fault and what is wrong with it.
struct ReadError {
    enum class Kind {
        Refused,  // damaged, foreign, not a regular file, unreadable
        TooLarge, // a file larger than a project file may be
        // Its files or the folder went missing, or two reads of them
        // differed, as while another save replaces the package; from
        // readPackage: so throughout its reads, which may succeed later.
        Changing,
    };
    QString fileName; // "data1.xml", ... or the package's own name
    QString reason;
    Kind kind = Kind::Refused;
    // "“data2.xml” cannot be opened: <reason>."
    QString message() const;
};

// Decodes the three files: all three are read and checked before anything
// is returned, so a package that fails gives nothing but the error.
std::optional<DecodedPackage> decodePackage(const PackageFiles &files, ReadError *error = nullptr);
// Waits between two reads of a package that changed while it was read.
using ReadPause = std::function<void(std::chrono::milliseconds)>;
// How long readPackage reads again a package that keeps changing.
inline constexpr std::chrono::milliseconds rereadFor{2000};

// Reads the three regular files of the package folder (capped in size; a
// FIFO, device or missing file is refused) and decodes them. All three come
// from one save: they are read twice through one folder descriptor and
// taken only when both reads agree byte for byte, which holds on file
// systems where the descriptor does not (FUSE folders that go by path).
// Where the reads differ or a file or the folder is missing, as while
// another save replaces the package, the package is read again after a
// pause (`pause`, a plain sleep when empty) for up to rereadFor; a damaged
// or too large package is refused at once. A failure that stays the same
// through every read is reported as itself.
std::optional<DecodedPackage> readPackage(const QString &packagePath, ReadError *error = nullptr,
                                          const ReadPause &pause = {});

// The single files; nullopt with the reason when the file is refused.
std::optional<QStringList> decodeSceneSettings(const QByteArray &data2, QString *reason = nullptr);
std::optional<image::RGBColor> decodeLightColorList(const QByteArray &data3, QString *reason = nullptr);
std::optional<planets::PlanetRecords> decodePlanetList(const QByteArray &data1, QString *reason = nullptr);
// Judges the first 13 scene settings into `out` (size, backdrop, camera, light).
void judgeSceneSettings(const QStringList &sceneSettings, DecodedPackage *out);

} // namespace project
