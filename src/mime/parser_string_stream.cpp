/*
 * Gives GMime a stream type whose writes are appended to a string owned by the caller. GObject
 * builds the type once from the class and instance init functions; `string_sink_stream_new` then
 * makes an instance, attaches the string and sets the stream bounds. Writing is the working path:
 * reads, seeks, resets and substreams report failure.
 */
#include "mime/parser_string_stream.h"

#include <cerrno>

namespace {

// `parent` must stay the first member, because GObject casts the same pointer between the two
// types.
struct PelmoraStringSink {
  GMimeStream parent;
  std::string* sink;
};

struct PelmoraStringSinkClass {
  GMimeStreamClass parent_class;
};

G_DEFINE_TYPE(PelmoraStringSink, pelmora_string_sink, GMIME_TYPE_STREAM)

ssize_t sink_read(GMimeStream*, char*, size_t) {
  errno = EBADF;
  return -1;
}

ssize_t sink_write(GMimeStream* stream, const char* buffer, size_t length) {
  auto* self = reinterpret_cast<PelmoraStringSink*>(stream);
  self->sink->append(buffer, length);
  // Position is advanced by hand for `sink_tell`. With a string already holding 5 bytes, writing 3
  // gives tell 3 but length 8.
  stream->position += static_cast<gint64>(length);
  return static_cast<ssize_t>(length);
}

int sink_flush(GMimeStream*) { return 0; }
int sink_close(GMimeStream*) { return 0; }
gboolean sink_eos(GMimeStream*) { return TRUE; }
int sink_reset(GMimeStream*) { return -1; }
gint64 sink_seek(GMimeStream*, gint64, GMimeSeekWhence) { return -1; }
gint64 sink_tell(GMimeStream* stream) { return stream->position; }
gint64 sink_length(GMimeStream* stream) {
  return static_cast<gint64>(reinterpret_cast<PelmoraStringSink*>(stream)->sink->size());
}
GMimeStream* sink_substream(GMimeStream*, gint64, gint64) { return nullptr; }

void pelmora_string_sink_class_init(PelmoraStringSinkClass* klass) {
  GMimeStreamClass* stream = GMIME_STREAM_CLASS(klass);
  stream->read = sink_read;
  stream->write = sink_write;
  stream->flush = sink_flush;
  stream->close = sink_close;
  stream->eos = sink_eos;
  stream->reset = sink_reset;
  stream->seek = sink_seek;
  stream->tell = sink_tell;
  stream->length = sink_length;
  stream->substream = sink_substream;
}

void pelmora_string_sink_init(PelmoraStringSink* self) { self->sink = nullptr; }

}  // namespace

namespace pelmora::mail {

GMimeStream* string_sink_stream_new(std::string& sink) {
  auto* self = static_cast<PelmoraStringSink*>(g_object_new(pelmora_string_sink_get_type(), nullptr));
  self->sink = &sink;
  // Starts at 0 with -1 as the end, meaning no upper bound.
  g_mime_stream_construct(GMIME_STREAM(self), 0, -1);
  return GMIME_STREAM(self);
}

}  // namespace pelmora::mail
