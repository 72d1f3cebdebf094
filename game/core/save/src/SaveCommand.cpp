/*
 * Maps the words after `save` to reads and writes of save files and turns the outcome into an exit
 * code. Each branch checks the command together with its exact argument count, so a known command
 * with a missing or extra word ends at the usage text like an unknown one.
 */
#include "game/core/SaveCommand.h"

#include "game/core/SaveFile.h"
#include "game/core/SaveFormat.h"

namespace game {

namespace {

constexpr int k_ExitOk = 0;
constexpr int k_ExitBadFile = 1;
constexpr int k_ExitUsage = 2;

int Usage(std::ostream& err) {
    err << "usage: velmora save show FILE | copy IN OUT | default OUT\n";
    return k_ExitUsage;
}

int Report(std::ostream& err, const std::string& error) {
    err << "velmora save: " << error << "\n";
    return k_ExitBadFile;
}

} // namespace

int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        return Usage(err);
    }
    const std::string& command = args[0];
    if (command == "show" && args.size() == 2) {
        const SaveResult<GameData> data = ReadSaveFile(args[1]);
        if (!data) {
            return Report(err, data.error());
        }
        out << SaveJsonText(*data);
        return k_ExitOk;
    }
    if (command == "copy" && args.size() == 3) {
        const SaveResult<GameData> data = ReadSaveFile(args[1]);
        if (!data) {
            return Report(err, data.error());
        }
        // The input is completely decoded before the output is touched, so a bad IN leaves OUT as
        // it was. The tree is encoded afresh, so OUT need not match IN byte for byte.
        if (const SaveStatus written = WriteSaveFile(args[2], *data); !written) {
            return Report(err, written.error());
        }
        return k_ExitOk;
    }
    if (command == "default" && args.size() == 2) {
        if (const SaveStatus written = WriteSaveFile(args[1], GameData()); !written) {
            return Report(err, written.error());
        }
        return k_ExitOk;
    }
    return Usage(err);
}

} // namespace game
