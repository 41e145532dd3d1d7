#include "workstation.h"

namespace station {

std::unique_ptr<exam::Workstation> CreateWorkstation(WorkstationHost& /*host*/) {
    return std::make_unique<RecordingWorkstation>();
}

}  // namespace station
