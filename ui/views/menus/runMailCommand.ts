import { showToast, type ViewStoreApi } from '../port';
import { exportEml, exportEmls } from './exportEml';
import { replyDraft } from '../../model/replyDraft';
import { quickRule, type QuickTarget } from '../../rules/quick';
import type { MenuCommand } from './types';

type T = (key: string, vars?: Record<string, string | number>) => string;

/** Carries out a message command through the store; gone ids are skipped, unknown kinds ignored. */
export function runMailCommand(api: ViewStoreApi, command: MenuCommand, t: T, language = 'es'): void {
  const s = api.getState();
  const mailbox = s.mailbox;
  if (!mailbox) return;
  // As the other quick rules: a sender whose address slugs like another's gets a rule of its own.
  const muteRule = (target: QuickTarget, name: string) => quickRule(target, 'mute', name, mailbox.rules);
  const byId = new Map(mailbox.messages.map((m) => [m.id, m]));
  const existing = (ids: string[]) => ids.filter((id) => byId.has(id));
  switch (command.kind) {
    case 'open':
      if (byId.has(command.id)) s.open(command.id);
      return;
    case 'reply':
    case 'reply-all':
    case 'forward': {
      const m = byId.get(command.id);
      if (!m) return;
      s.openCompose(replyDraft({ message: m, kind: command.kind, own: mailbox.accounts.map((a) => a.email), language }));
      return;
    }
    case 'archive':
      s.archive(existing(command.ids));
      return;
    case 'snooze':
      s.snooze(existing(command.ids), command.until);
      return;
    case 'mark-read':
      s.markRead(existing(command.ids), command.read);
      return;
    case 'star':
      for (const id of existing(command.ids)) if (byId.get(id)!.starred !== command.star) api.getState().toggleStar(id);
      return;
    case 'stamp':
      for (const id of existing(command.ids))
        if (!(byId.get(id)!.stamps ?? []).includes(command.stampId)) api.getState().toggleMessageStamp(id, command.stampId);
      return;
    case 'mute-thread': {
      const m = byId.get(command.id);
      if (!m) return;
      const what = m.subject.trim() || m.from.name.trim() || m.from.email;
      s.saveRule(muteRule({ kind: 'thread', threadId: m.threadId }, `${t('mail.ruleMuted')} · ${what}`));
      return;
    }
    case 'mute-sender': {
      const m = byId.get(command.id);
      if (!m) return;
      s.saveRule(muteRule({ kind: 'sender', email: m.from.email }, `${t('mail.ruleMuted')} · ${m.from.name.trim() || m.from.email}`));
      return;
    }
    case 'save-sender': {
      const m = byId.get(command.id);
      if (!m) return;
      Promise.resolve(s.saveContact?.({ name: m.from.name, email: m.from.email })).then(
        (answer) => answer && showToast({ tone: 'success', title: t('contacts.created'), description: m.from.name || m.from.email }),
        () => undefined,
      );
      return;
    }
    case 'move-to-box':
      s.sendToBox(existing(command.ids), command.boxId);
      return;
    case 'toggle-label':
      s.toggleLabel(existing(command.ids), command.labelId);
      return;
    case 'delete':
      s.askDelete(existing(command.ids));
      return;
    case 'export-eml': {
      const m = byId.get(command.id);
      if (m) void exportEml(m, t, mailbox.accounts);
      return;
    }
    case 'export-emls':
      void exportEmls(
        existing(command.ids).map((id) => byId.get(id)!),
        t,
        mailbox.accounts,
      );
      return;
    case 'add-calendar':
      // The calendar provides it; until then the store has no such action.
      if (byId.has(command.id)) s.addEventFromMessage?.(command.id);
      return;
    default:
      return;
  }
}
