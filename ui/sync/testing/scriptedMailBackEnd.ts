// A scripted back end for the page's mail tests: the mail commands answered the way the
// shell's dispatcher answers them (argument checks, answer shapes, "code: detail" failures),
// over small in-memory mailboxes, one per server host. No real server speaks to the page here.
import type { ShellReply } from '../../bridge/testing/scriptedShell';
import type { FolderSync, ImapMessage, ParsedSync } from '../../model/serverRecords';
import { parsedSync } from '../../model/testkit';

export interface ScriptedMail {
  uid: number;
  flags: string[];
  parsed: ParsedSync;
  inbox?: boolean;
}

export interface ScriptedFolder {
  name: string;
  uidValidity: number;
  next: number;
  mails: ScriptedMail[];
  selectable?: boolean;
  /** UIDs listed but left out of every answer, as a broken server does. */
  withheld?: number[];
}

export interface ScriptedServer {
  folders: ScriptedFolder[];
  gmail?: boolean;
  /** Every command to this host fails with this text ("auth: …"). */
  failure?: string;
  /** POP3 mailbox: ids in listing order. */
  pop3?: { uid: number; parsed: ParsedSync }[];
}

export const parsedMail = parsedSync;

class InvalidArgs extends Error {}

function need<T>(args: Record<string, unknown>, key: string, check: (v: unknown) => boolean): T {
  if (!check(args[key])) throw new InvalidArgs(`invalid args: ${key}`);
  return args[key] as T;
}
const isText = (v: unknown) => typeof v === 'string';
const isUint = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 0;
const isUintList = (v: unknown) => Array.isArray(v) && v.every(isUint);
const isTextList = (v: unknown) => Array.isArray(v) && v.every(isText);
const sameName = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export class ScriptedMailBackEnd {
  readonly servers = new Map<string, ScriptedServer>();
  readonly cache = new Map<string, string>();
  sendResult: { ok: boolean; code: string; detail: string | null } = { ok: true, code: 'ok', detail: 'SMTP · 250 listo' };
  /** Holds back the answers of one command until released. */
  private gates = new Map<string, Promise<void>>();
  inFlight = 0;
  maxInFlight = 0;

  server(host: string): ScriptedServer {
    let s = this.servers.get(host);
    if (!s) this.servers.set(host, (s = { folders: [] }));
    return s;
  }

  hold(cmd: string): () => void {
    let release!: () => void;
    this.gates.set(cmd, new Promise<void>((resolve) => (release = resolve)));
    return () => {
      this.gates.delete(cmd);
      release();
    };
  }

  readonly answer = async (cmd: string, args: Record<string, unknown>): Promise<ShellReply> => {
    this.inFlight++;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
    try {
      const gate = this.gates.get(cmd);
      if (gate) await gate;
      return { ok: true, value: this.run(cmd, args) ?? null };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    } finally {
      this.inFlight--;
    }
  };

  private host(args: Record<string, unknown>): ScriptedServer {
    const server = need<{ host: unknown; port: unknown; security: unknown }>(args, 'server', (v) => !!v && typeof v === 'object');
    if (!isText(server.host) || !isUint(server.port) || !isText(server.security)) throw new InvalidArgs('invalid args: server');
    need(args, 'username', isText);
    need(args, 'reference', isText);
    const s = this.server(server.host as string);
    if (s.failure) throw new Error(s.failure);
    return s;
  }

  private folder(s: ScriptedServer, name: string): ScriptedFolder {
    const f = s.folders.find((x) => x.name === name);
    if (!f) throw new Error(`protocol: A3 NO [NONEXISTENT] ${name}`);
    return f;
  }

  private syncOf(s: ScriptedServer, f: ScriptedFolder, chosen: ScriptedMail[], probe: boolean, threshold = 0): FolderSync {
    const withheld = chosen.filter((m) => f.withheld?.includes(m.uid)).map((m) => m.uid);
    const messages: ImapMessage[] = chosen
      .filter((m) => !withheld.includes(m.uid))
      .map((m) => ({
        folder: f.name,
        uid: m.uid,
        uidValidity: f.uidValidity,
        flags: [...m.flags],
        size: 10,
        parsed: m.parsed,
      }));
    const knownFlags = f.mails.filter((m) => m.uid <= threshold).map((m): [number, string[]] => [m.uid, [...m.flags]]);
    const out: FolderSync = { name: f.name, uidValidity: f.uidValidity, uids: f.mails.map((m) => m.uid), knownFlags, messages };
    if (s.gmail && (chosen.length > 0 || probe)) out.inboxUids = f.mails.filter((m) => m.inbox).map((m) => m.uid);
    if (withheld.length) out.missingUids = withheld;
    return out;
  }

  private run(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case 'attachment_cache_read': {
        const id = need<string>(args, 'id', isText);
        need(args, 'name', isText);
        const data = this.cache.get(id);
        if (data === undefined) throw new Error('missing: el archivo no está en la caché');
        return data;
      }
      case 'mail_watch_start':
        need(args, 'accountId', isText);
        this.host(args);
        return null;
      case 'mail_watch_stop':
        need(args, 'accountId', isText);
        return true;
      case 'mail_imap_folders':
        return this.host(args).folders.map((f) => ({ name: f.name, delimiter: '/', selectable: f.selectable !== false }));
      case 'mail_imap_sync': {
        const s = this.host(args);
        const cursors = need<{ name: string; uidValidity: number; lastUid: number }[]>(
          args,
          'cursors',
          (v) => Array.isArray(v) && v.every((c) => isText(c?.name) && isUint(c?.uidValidity) && isUint(c?.lastUid)),
        );
        const skip = need<string[]>(args, 'skip', isTextList);
        const only = need<string[]>(args, 'only', isTextList);
        const probe = need<boolean>(args, 'probeInbox', (v) => typeof v === 'boolean');
        const folders: FolderSync[] = [];
        for (const f of s.folders) {
          if (f.selectable === false || skip.some((n) => sameName(n, f.name))) continue;
          if (only.length && !only.some((n) => sameName(n, f.name))) continue;
          const cursor = cursors.find((c) => c.name === f.name);
          const threshold = cursor && cursor.uidValidity === f.uidValidity ? cursor.lastUid : 0;
          let chosen = f.mails.filter((m) => m.uid > threshold);
          if (threshold === 0) chosen = chosen.slice(-200);
          folders.push(this.syncOf(s, f, chosen, probe, threshold));
        }
        return { folders };
      }
      case 'mail_imap_older': {
        const s = this.host(args);
        const f = this.folder(s, need<string>(args, 'folder', isText));
        const before = need<number>(args, 'before', isUint);
        const limit = need<number>(args, 'limit', isUint);
        const chosen = f.mails.filter((m) => before === 0 || m.uid < before).slice(-limit);
        return this.syncOf(s, f, chosen, true);
      }
      case 'mail_imap_store': {
        const s = this.host(args);
        const f = this.folder(s, need<string>(args, 'folder', isText));
        const uids = need<number[]>(args, 'uids', isUintList);
        const flags = need<string[]>(args, 'flags', isTextList);
        const add = need<boolean>(args, 'add', (v) => typeof v === 'boolean');
        for (const m of f.mails) {
          if (!uids.includes(m.uid)) continue;
          m.flags = add ? [...new Set([...m.flags, ...flags])] : m.flags.filter((x) => !flags.includes(x));
        }
        return null;
      }
      case 'mail_imap_move': {
        const s = this.host(args);
        const from = this.folder(s, need<string>(args, 'from', isText));
        const to = this.folder(s, need<string>(args, 'to', isText));
        const uids = need<number[]>(args, 'uids', isUintList);
        let first = 0;
        for (const m of from.mails.filter((x) => uids.includes(x.uid))) {
          const uid = to.next++;
          first ||= uid;
          to.mails.push({ ...m, uid });
        }
        from.mails = from.mails.filter((x) => !uids.includes(x.uid));
        return first;
      }
      case 'mail_imap_archive': {
        const s = this.host(args);
        const f = this.folder(s, need<string>(args, 'folder', isText));
        const uids = need<number[]>(args, 'uids', isUintList);
        if (!s.gmail) return false;
        for (const m of f.mails) if (uids.includes(m.uid)) m.inbox = false;
        return true;
      }
      case 'mail_imap_remove': {
        const s = this.host(args);
        const f = this.folder(s, need<string>(args, 'folder', isText));
        const uids = need<number[]>(args, 'uids', isUintList);
        f.mails = f.mails.filter((m) => !uids.includes(m.uid));
        return null;
      }
      case 'mail_imap_append_message': {
        const s = this.host(args);
        const f = this.folder(s, need<string>(args, 'folder', isText));
        const message = need<{ subject: string; messageId?: string }>(args, 'message', (v) => !!v && typeof v === 'object');
        const flags = need<string[]>(args, 'flags', isTextList);
        const uid = f.next++;
        f.mails.push({ uid, flags, parsed: parsedMail({ subject: message.subject, messageId: message.messageId ? `<${message.messageId}>` : null }) });
        return uid;
      }
      case 'mail_pop3_sync': {
        const s = this.host(args);
        const known = need<number[]>(args, 'known', isUintList);
        const list = s.pop3 ?? [];
        const fresh = list.filter((m) => !known.includes(m.uid));
        return {
          folder: 'INBOX',
          uids: list.map((m) => m.uid),
          messages: fresh.slice(0, 60).map((m, i) => ({ uidl: `u${m.uid}`, number: i + 1, uid: m.uid, size: 10, parsed: m.parsed })),
          remaining: fresh.slice(60).map((m) => m.uid),
        };
      }
      case 'mail_pop3_forget': {
        const s = this.host(args);
        const uids = need<number[]>(args, 'uids', isUintList);
        const before = (s.pop3 ?? []).length;
        s.pop3 = (s.pop3 ?? []).filter((m) => !uids.includes(m.uid));
        return before - s.pop3.length;
      }
      case 'mail_send':
        this.host(args);
        need(args, 'message', (v) => !!v && typeof v === 'object');
        return this.sendResult;
      default:
        throw new Error(`Command ${cmd} not found`);
    }
  }
}
