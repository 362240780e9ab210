/*
 * Decodes the formula grid save by checking the two named head fields and the exact field count
 * first, then taking three untagged fields per row.
 */
#include "tests/peer/PeerFormulaSave.h"

namespace peer {

namespace {

bool Named(const Field& f, std::string_view name) {
    return f.tagKind == 1 && f.name == name && f.type == TypeInteger;
}

} // namespace

std::optional<FormulaSave> DecodeFormulaSave(const Packet& request) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    // The order of the tests matters: size before indexing, and the sign of the count before its
    // cast to an unsigned type. A count of 2 needs 2 + 3 * 2 = 8 fields.
    if (!fields || fields->size() < 2 || !Named((*fields)[0], "VERSION")
        || !Named((*fields)[1], "CNT") || (*fields)[1].AsInt() < 0
        || fields->size() != 2 + 3 * static_cast<size_t>((*fields)[1].AsInt())) {
        return std::nullopt;
    }
    FormulaSave save;
    save.version = static_cast<int32_t>((*fields)[0].AsInt());
    for (size_t at = 2; at < fields->size(); at += 3) {
        // The size check above guarantees that f[0] to f[2] exist.
        const Field* f = &(*fields)[at];
        if (f[0].tagKind != 0 || f[0].type != TypeInteger || f[1].tagKind != 0
            || f[1].type != TypeInteger || f[2].tagKind != 0 || f[2].type != TypeLongString) {
            return std::nullopt;
        }
        save.rows.push_back({ static_cast<int32_t>(f[0].AsInt()),
            static_cast<int32_t>(f[1].AsInt()), f[2].AsText() });
    }
    return save;
}

} // namespace peer
