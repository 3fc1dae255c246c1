#pragma once

// The simulated keyboard of one run of the desktop program or of qorvantctl, as their
// options ask for it:
//     --simulate[=MODEL]   a simulated keyboard of model 1..5 (1 when none is named)
//     --state FILE         its memory lives in FILE: read at the start when the file
//                          exists, written back after every transfer
// A state file holds the model too, so that a keyboard keeps being the one it was; when a
// model is named and the file holds another, the file is refused rather than silently
// taking the other model's place.

#include "SimulatorBackend.h"
#include "SimulatorOptions.h"

#include "library/platform/TextPair.h"

#include <memory>

class SimulatorSession {
public:
    enum class Fault {
        None,
        CannotRead,    // the file cannot be read (see the FileResult)
        NotAStateFile, // not a state file of the simulated keyboard, or damaged
        OtherModel,    // holds a keyboard of another model than the one named
        CannotSave,    // see the FileResult
    };

    // A keyboard of options.model; the state file is options.statePath, when given.
    explicit SimulatorSession(const SimulatorOptions& options);

    // Reads the state file when there is one and it exists; a new file is made by the first
    // save. On a fault the file is left as it is and the session must not be used; why,
    // when given, receives what the file itself did.
    Fault open(FileResult* why = nullptr);
    // Writes the keyboard's memory to the state file (without one: nothing, true). Safe to
    // call from the thread that ran the transfer.
    bool save(FileResult* why = nullptr) const;

    // What went wrong, in both languages, without the file's name; file is what open or
    // save said of the file.
    TextPair reason(Fault fault, const FileResult& file = {}) const;

    const std::shared_ptr<SimulatorBackend>& keyboard() const { return keyboard_; }
    const std::optional<std::filesystem::path>& stateFile() const { return options_.statePath; }

private:
    SimulatorOptions options_;
    std::shared_ptr<SimulatorBackend> keyboard_;
};
