#pragma once
// The device's four points of interest: the coordinate text that the edits
// show, the requests that read, write and delete a slot, and the map page of
// a fixed sample position.
#include "core/form_state.h"
#include "model/position.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr45 {

constexpr int kPoiSlots = 4;

// The check box and the edit of one slot; slot n is element n - 1.
struct PoiSlotControls {
    bool FormState::*check;
    std::string FormState::*edit;
};
inline constexpr std::array<PoiSlotControls, kPoiSlots> poi_slot_controls = {{
    {&FormState::CheckBox_POI1, &FormState::Edit_POI1},
    {&FormState::CheckBox_POI2, &FormState::Edit_POI2},
    {&FormState::CheckBox_POI3, &FormState::Edit_POI3},
    {&FormState::CheckBox_POI4, &FormState::Edit_POI4},
}};

// The data of a POI write (after the id): the slot index, latitude, longitude.
std::array<uint8_t, 9> poi_write_data(int index, const PoiPosition& p);
// The position in the data of a POI read answer (after the id), 8 bytes.
PoiPosition decode_poi_answer(const uint8_t* data);

// What the upload sends for an edit: its position, 0,0 when the edit is
// empty, nothing when it holds anything else.
std::optional<PoiPosition> position_to_upload(const std::string& edit);

class Session;

// The three buttons of the "POI" group: each acts on the checked slots in
// order 1 to 4, one request per slot, a failing slot not stopping the others.
// 0 when every checked slot was done, 1 otherwise (also with no open port).
// Download: each answered slot is logged and shown in its edit.
int download_pois(Session& s);
// Upload: each checked slot's edit (see position_to_upload) is written; a
// slot whose edit holds no position is not sent and gets a line saying why.
int upload_pois(Session& s);
// Delete: the edits are left as they are.
int delete_pois(Session& s);
// CheckBox_POI2Click: the web map page of the sample position; nothing is sent.
void show_poi_sample_map(Session& s);

}  // namespace zr45
