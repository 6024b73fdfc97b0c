#pragma once
// Folders and messages of a Unicode PST read straight from its tables (pst_tables.h),
// found as libpff's item tree finds them: by the parent ids of the node B-tree.
#include <functional>
#include <optional>
#include <string>

#include "import/pst_reader.h"

namespace pelmora::mail {

// None when the reader gives up on the file: anything it does not know or any failed
// check. It decides so before the first message goes to `message`: the whole walk and
// every message are read once before any is sent.
std::optional<PstReadOutcome> read_pst_messages_direct(const std::string& path,
                                                       const std::function<void(const std::string&)>& message);

}  // namespace pelmora::mail
