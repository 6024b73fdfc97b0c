#pragma once
#include <string>
#include <string_view>

namespace pelmora::mail {

// SASL XOAUTH2 initial response, base64: "user=" U 0x01 "auth=Bearer " T 0x01 0x01.
std::string xoauth2_initial_response(std::string_view user, std::string_view access_token);

}  // namespace pelmora::mail
