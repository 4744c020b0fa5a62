/*
 * Builds the running record by copying the stored one's SaveBase part.
 */
#include "progression/SaveData.hpp"

#include "progression/SaveSerialization.hpp"

namespace bw {

SaveData::SaveData(const SaveSerialization& stored) : SaveBase(stored) {}

}  // namespace bw
