// A store environment with every field and no outside effect: no windows, no notices, no files.
// The store's test kit and the page benches build theirs from it and replace what they watch.
import type { QueueStore } from '../replica/stores';
import type { MailTransport } from '../replica/transport';
import type { AnnouncedList, StoreEnv } from './state';

/** The announced list of one store: in memory, keyed by id. */
export function memoryAnnouncedList(): AnnouncedList {
  const seen = new Set<string>();
  return {
    notYetAnnounced: (messages) => messages.filter((m) => !seen.has(m.id)),
    markAnnounced: (messages) => messages.forEach((m) => seen.add(m.id)),
  };
}

export function quietStoreEnv(transport: MailTransport, queue: QueueStore): StoreEnv {
  return {
    search: '',
    desktop: () => false,
    transport,
    queue,
    emitToMain: async () => undefined,
    listen: () => () => undefined,
    onOnline: () => () => undefined,
    reducedMotion: () => false,
    publish: () => undefined,
    announced: memoryAnnouncedList(),
    announce: () => undefined,
    remind: () => undefined,
    onNotificationClick: () => undefined,
    pickMailFiles: async () => null,
    fetchInline: async () => [],
    attachmentBytes: { fetchAttachmentBytes: async () => null },
    windows: {
      openLetterWindow: async () => false,
      focusLetterWindow: async () => false,
      onLetterWindowDestroyed: () => () => undefined,
      showCurrentWindow: async () => undefined,
      windowExists: async () => false,
    },
  };
}
