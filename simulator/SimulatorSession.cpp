#include "SimulatorSession.h"

#include <cerrno>
#include <string>

SimulatorSession::SimulatorSession(const SimulatorOptions& options)
    : options_(options), keyboard_(std::make_shared<SimulatorBackend>(options.model)) {}

SimulatorSession::Fault SimulatorSession::open(FileResult* why) {
    const auto& file = options_.statePath;
    if (!file)
        return Fault::None;
    FileResult read;
    const bool loaded = keyboard_->loadState(*file, &read);
    if (why)
        *why = read;
    if (!loaded) {
        // No file yet: the first save makes it.
        if (read.fault == FileFault::CannotOpen && read.error == ENOENT)
            return Fault::None;
        // A device or a pipe is no state file, and is not waited on to find that out.
        return read.ok() ? Fault::NotAStateFile : Fault::CannotRead;
    }
    if (options_.modelGiven && keyboard_->model() != options_.model)
        return Fault::OtherModel;
    return Fault::None;
}

bool SimulatorSession::save(FileResult* why) const {
    // saveState writes beside the file and renames over it: a run that dies half-way never
    // leaves a cut-off memory file behind.
    return !options_.statePath || keyboard_->saveState(*options_.statePath, why);
}

TextPair SimulatorSession::reason(Fault fault, const FileResult& file) const {
    const TextPair why = fileFaultReason(file);
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::CannotRead:
        return {"cannot read the state file: " + why.en, "无法读取状态文件：" + why.zh};
    case Fault::NotAStateFile:
        return {"not a state file of the simulated keyboard, or damaged",
                "不是模拟键盘的状态文件，或已损坏"};
    case Fault::OtherModel: {
        const std::string held = std::to_string(keyboard_->model());
        const std::string named = std::to_string(options_.model);
        return {"holds a keyboard of model " + held + ", not " + named,
                "保存的是型号 " + held + " 的键盘，不是 " + named};
    }
    case Fault::CannotSave:
        if (file.ok())
            return {"the simulated keyboard's state could not be saved", "无法保存模拟键盘的状态"};
        return {"the simulated keyboard's state could not be saved: " + why.en,
                "无法保存模拟键盘的状态：" + why.zh};
    }
    return {};
}
