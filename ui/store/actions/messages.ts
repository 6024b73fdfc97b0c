// Message and box actions: read state, stars, lanes, labels, stamps, the trash, burning,
// snoozing and the boxes on the desk.
import {
  dismantleBox,
  markBoxSeen,
  newBox,
  newlyBoxedIds,
  putInBox,
  unboxMessages,
  withBoxAccount,
  withBoxEnvelopeSize,
  withBoxLabelStyle,
  withBoxName,
  withBoxPosition,
  withBoxTint,
  withBoxTone,
} from '../../model/boxes';
import {
  expiringTrash,
  flipLabel,
  flipMessageStamp,
  flipStar,
  moveToFolder,
  moveToLane,
  purgeTrash,
  rescueFromTrash,
  restoreFolders,
  setReadState,
  snoozeMessages,
  wakeDueSnoozed,
  withScanVerdict,
} from '../../model/operations';
import { TRASH_WARN_DAYS } from '../../model/duties';
import type { BoardLane, BoxToneId, EnvelopeSize, Mailbox, Message, Point, ScanVerdict } from '../../model/types';
import type { StoreContext } from '../context';
import type { Rect } from '../state';

export function burnDuration(count: number, reducedMotion: boolean): number {
  const extra = Math.max(0, count - 1);
  return reducedMotion ? 160 + 24 * extra + 40 : 1120 + 70 * extra + 120;
}

export function burnStagger(index: number, reducedMotion: boolean): number {
  if (index <= 0) return 0;
  return index * (reducedMotion ? 24 : 70);
}

const senderAndSubject = (m: Message) => `${m.from.name || m.from.email} · ${m.subject}`;

export function messageActions(ctx: StoreContext) {
  const { get, set } = ctx;
  const mutate = (op: (m: Mailbox) => Mailbox) => get().mutate(op);
  const has = (ids: readonly string[]) => !!get().mailbox && ids.length > 0;
  const cancelReveal = () => {
    if (ctx.timers.reveal) clearTimeout(ctx.timers.reveal);
    ctx.timers.reveal = null;
  };
  // The batch whose burn animation is running, so that a second burn can finish it first.
  let burningBatch: string[] = [];

  const dropBurnt = (ids: readonly string[]) => {
    const gone = new Set(ids);
    mutate((m) => (m.messages.some((x) => gone.has(x.id)) ? { ...m, messages: m.messages.filter((x) => !gone.has(x.id)) } : m));
    const s = get();
    const clear = (id: string | null) => (id && gone.has(id) ? null : id);
    const revealId = clear(s.revealId);
    set({
      openId: clear(s.openId),
      revealId,
      openOrigin: revealId ? s.openOrigin : null,
      selectedId: clear(s.selectedId),
      selection: s.selection.filter((id) => !gone.has(id)),
      letterWindows: s.letterWindows.filter((w) => !gone.has(w.messageId)),
    });
  };

  return {
    markRead(ids: string[], read = true) {
      if (has(ids)) mutate((m) => setReadState(m, ids, read));
    },
    toggleStar(id: string) {
      if (get().mailbox) mutate((m) => flipStar(m, id));
    },
    archive(ids: string[]) {
      if (has(ids)) mutate((m) => moveToLane(m, ids, 'archived'));
    },
    setLane(ids: string[], lane: BoardLane) {
      if (has(ids)) mutate((m) => moveToLane(m, ids, lane));
    },
    toggleLabel(ids: string[], labelId: string) {
      if (has(ids)) mutate((m) => flipLabel(m, ids, labelId));
    },
    unsubscribe(id: string) {
      if (get().mailbox) mutate((m) => moveToFolder(m, [id], 'trash', new Date()));
    },
    toggleMessageStamp(messageId: string, stampId: string) {
      if (get().mailbox) mutate((m) => flipMessageStamp(m, messageId, stampId));
    },
    recordScan(messageId: string, attachmentId: string, verdict: ScanVerdict) {
      if (get().mailbox) mutate((m) => withScanVerdict(m, messageId, attachmentId, verdict, new Date()));
    },
    snooze(ids: string[], until: Date | string) {
      if (has(ids)) mutate((m) => snoozeMessages(m, ids, new Date(until).toISOString()));
    },

    trash(ids: string[]) {
      const mailbox = get().mailbox;
      if (!mailbox || !ids.length) return;
      const wanted = new Set(ids);
      const affected = mailbox.messages.filter((m) => wanted.has(m.id) && m.folder !== 'trash');
      if (!affected.length) return;
      const previous: Record<string, { folder: Message['folder']; boxId?: string }> = {};
      for (const m of affected) previous[m.id] = { folder: m.folder, ...(m.boxId ? { boxId: m.boxId } : {}) };
      set({ lastTrash: { previous } });
      mutate((m) => moveToFolder(m, ids, 'trash', new Date()));
      const action = { key: 'common.undo', run: () => get().undoTrash() };
      if (affected.length === 1) {
        ctx.toast('success', 'mail.trashed', { description: senderAndSubject(affected[0]), action, duration: 8000 });
      } else {
        ctx.toast('success', 'mail.trashedMany', { values: { n: affected.length }, action, duration: 8000 });
      }
    },

    undoTrash() {
      const last = get().lastTrash;
      if (!last || !get().mailbox) return;
      mutate((m) => restoreFolders(m, last.previous));
      set({ lastTrash: null });
    },

    sweepTrash() {
      const mailbox = get().mailbox;
      const days = mailbox?.settings.trashAutoPurgeDays ?? 0;
      if (!mailbox || !(days > 0)) return;
      const purged = purgeTrash(mailbox, days, new Date());
      if (purged === mailbox) return;
      const removed = mailbox.messages.length - purged.messages.length;
      mutate(() => purged);
      ctx.toast('success', 'trash.autoPurged', removed > 1 ? { description: ctx.text('trash.autoPurgedMany', { n: removed }) } : {});
    },

    warnTrashExpiring() {
      const mailbox = get().mailbox;
      if (!mailbox) return;
      const expiring = expiringTrash(mailbox, mailbox.settings.trashAutoPurgeDays, TRASH_WARN_DAYS, new Date());
      const noticed = new Set(get().noticedTrash);
      if (expiring.every((m) => noticed.has(m.id))) return;
      for (const m of expiring) noticed.add(m.id);
      set({ noticedTrash: [...noticed] });
      const ids = expiring.map((m) => m.id);
      ctx.toast('warning', expiring.length === 1 ? 'trash.expiringOne' : 'trash.expiringMany', {
        values: { n: expiring.length },
        description: expiring.map((m) => m.subject).join(' · '),
        action: { key: 'trash.rescue', run: () => get().rescueTrash(ids) },
        duration: 12000,
      });
    },

    rescueTrash(ids: string[]) {
      const mailbox = get().mailbox;
      if (!mailbox || !ids.length) return;
      const wanted = new Set(ids);
      const rescued = mailbox.messages.filter((m) => wanted.has(m.id) && m.folder === 'trash');
      if (!rescued.length) return;
      mutate((m) => rescueFromTrash(m, ids));
      if (rescued.length === 1) ctx.toast('success', 'trash.rescued', { description: senderAndSubject(rescued[0]) });
      else ctx.toast('success', 'trash.rescuedMany', { values: { n: rescued.length } });
    },

    askDelete(ids: string[]) {
      const mailbox = get().mailbox;
      if (!mailbox || !ids.length) return;
      const inTrash = new Set(mailbox.messages.filter((m) => m.folder === 'trash').map((m) => m.id));
      const trashed = [...new Set(ids)].filter((id) => inTrash.has(id));
      // A mixed selection is asked about before anything moves: the question is about what is in
      // the trash, and the rest stays where it is rather than going to the trash unasked.
      if (trashed.length) set({ confirmDelete: trashed });
      else get().trash(ids);
    },

    cancelDelete() {
      set({ confirmDelete: null });
    },

    burn(ids: string[]) {
      const mailbox = get().mailbox;
      if (!mailbox || !ids.length) return;
      const wanted = new Set(ids);
      const burnt = mailbox.messages.filter((m) => wanted.has(m.id)).map((m) => m.id);
      if (!burnt.length) return;
      const reduced = ctx.env.reducedMotion();
      cancelReveal();
      // A burn still animating is finished at once: its messages must not survive.
      if (ctx.timers.burn) {
        clearTimeout(ctx.timers.burn);
        ctx.timers.burn = null;
        const earlier = burningBatch.filter((id) => !wanted.has(id));
        if (earlier.length) dropBurnt(earlier);
      }
      burningBatch = burnt;
      set({ burning: burnt, confirmDelete: null, openId: null, revealId: null, openOrigin: null, selectedId: null, selection: [] });
      ctx.timers.burn = setTimeout(
        () => {
          ctx.timers.burn = null;
          burningBatch = [];
          cancelReveal();
          dropBurnt(burnt);
          set({ burning: [] });
          if (burnt.length === 1) ctx.toast('success', 'trash.burned');
          else ctx.toast('success', 'trash.burnedMany', { values: { n: burnt.length } });
        },
        burnDuration(burnt.length, reduced),
      );
    },

    wakeSnoozed() {
      const mailbox = get().mailbox;
      if (!mailbox) return;
      const woken = wakeDueSnoozed(mailbox, new Date());
      if (woken === mailbox) return;
      const wasSnoozed = new Set(mailbox.messages.filter((m) => m.folder === 'snoozed').map((m) => m.id));
      const back = woken.messages.filter((m) => m.folder === 'inbox' && wasSnoozed.has(m.id));
      const next = mutate(() => woken);
      if (next && back.length) ctx.announceArrivals(back, next, true);
    },

    // Boxes.
    createBox(name: string, tone: BoxToneId, area: { width: number; left: number; right: number }, labelStyle: string, owner?: string): string {
      const mailbox = get().mailbox;
      if (!mailbox) return '';
      const box = newBox(mailbox.boxes ?? [], name, tone, area, owner ?? get().accountId, new Date(), labelStyle);
      mutate((m) => ({ ...m, boxes: [...(m.boxes ?? []), box] }));
      return box.id;
    },
    renameBox(id: string, name: string) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxName(m.boxes ?? [], id, name) }));
    },
    setBoxEnvelopeSize(id: string, size: EnvelopeSize | null) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxEnvelopeSize(m.boxes ?? [], id, size) }));
    },
    setBoxAccount(id: string, accountId: string) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxAccount(m.boxes ?? [], id, accountId) }));
    },
    setBoxTone(id: string, tone: BoxToneId) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxTone(m.boxes ?? [], id, tone) }));
    },
    setBoxLabelStyle(id: string, style: string) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxLabelStyle(m.boxes ?? [], id, style) }));
    },
    setBoxTint(id: string, tint: boolean | null) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxTint(m.boxes ?? [], id, tint) }));
    },
    moveBoxTo(id: string, at: Point) {
      if (get().mailbox) mutate((m) => ({ ...m, boxes: withBoxPosition(m.boxes ?? [], id, at) }));
    },
    sendToBox(ids: string[], boxId: string) {
      const mailbox = get().mailbox;
      if (!mailbox || !ids.length) return;
      const next = putInBox(mailbox, ids, boxId);
      if (!newlyBoxedIds(mailbox, next, boxId).length) return;
      mutate(() => next);
      set({ selection: [], boxPulse: { ...get().boxPulse, [boxId]: Date.now() } });
    },
    takeOutOfBox(ids: string[]) {
      if (!has(ids)) return;
      mutate((m) => unboxMessages(m, ids));
      set({ selection: [] });
    },
    deleteBox(id: string) {
      if (!get().mailbox) return;
      mutate((m) => dismantleBox(m, id));
      if (get().openBoxId === id) set({ openBoxId: null, boxOrigin: null });
    },
    openBox(id: string, origin: Rect | null = null) {
      if (!get().mailbox) return;
      cancelReveal();
      mutate((m) => ({ ...m, boxes: markBoxSeen(m.boxes ?? [], id, new Date()) }));
      set({ openBoxId: id, boxOrigin: origin, openId: null, revealId: null, selectedId: null, selection: [], page: 'mail' });
    },
    closeBox() {
      set({ openBoxId: null, boxOrigin: null });
    },
  };
}
