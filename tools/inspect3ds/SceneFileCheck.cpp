/*
 * Opens a scene file under a size cap and looks only at its first two bytes, turning a failure
 * into a short message.
 */
#include "tools/inspect3ds/SceneFileCheck.h"

#include "3deng_dx8/SceneLoader/FileIO.h"
#include "platform/files/InputFile.h"

std::string SceneFileProblem(const std::string& file) {
    std::string problem;
    bool absent = false;
    std::unique_ptr<InputFile> probe = InputFile::Open(file, kMaxSceneFileBytes, problem, &absent);
    if (!probe) return absent ? "cannot open: " + problem : problem;
    unsigned char head[2] = {};
    // A file shorter than two bytes ends here too.
    if (probe->Read(head, 2) < 2 || head[0] != 0x4D || head[1] != 0x4D)
        return "not a 3DS scene: it does not begin with the main chunk (0x4D4D)";
    return {};
}
