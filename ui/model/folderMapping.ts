// Server folders seen as local folders and labels. Names keep the server's form (modified
// UTF-7) everywhere a command needs them; they are decoded only to compare and to show.
import { messageDiff } from './messageDiff';
import type { Folder, Label, Mailbox, Message, RemoteRef } from './types';

const base64Alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,';

/** One "&…-" run of modified base64 as UTF-16 text; null when it is not well formed. */
function decodeShifted(run: string): string | null {
  let bits = 0;
  let value = 0;
  const units: number[] = [];
  for (const char of run) {
    const digit = base64Alphabet.indexOf(char);
    if (digit < 0) return null;
    value = (value << 6) | digit;
    bits += 6;
    if (bits >= 16) {
      bits -= 16;
      units.push((value >> bits) & 0xffff);
      value &= (1 << bits) - 1;
    }
  }
  // Leftover bits are padding and must be zero.
  if (value !== 0 || units.length === 0) return null;
  return String.fromCharCode(...units);
}

/** A folder name as IMAP sends it (RFC 3501 5.1.3) turned into readable text; a malformed name stays as sent. */
export function decodeFolderName(name: string): string {
  if (!name.includes('&')) return name;
  let out = '';
  let at = 0;
  while (at < name.length) {
    const amp = name.indexOf('&', at);
    if (amp < 0) {
      out += name.slice(at);
      break;
    }
    out += name.slice(at, amp);
    const end = name.indexOf('-', amp + 1);
    if (end < 0) return name;
    if (end === amp + 1) out += '&';
    else {
      const decoded = decodeShifted(name.slice(amp + 1, end));
      if (decoded === null) return name;
      out += decoded;
    }
    at = end + 1;
  }
  return out;
}

const stripAccents = (text: string) => text.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
const folded = (text: string) => stripAccents(text).trim().toLowerCase();

// A mailbox has a handful of folder names and a merge asks about them once per copy.
const normalized = new Map<string, string>();

export function normalizeFolderName(name: string): string {
  let normal = normalized.get(name);
  if (normal === undefined) {
    normal = folded(
      decodeFolderName(name)
        .replace(/^\[[^\]]*\]/, '')
        .replace(/^[\s/.]+/, ''),
    );
    if (normalized.size >= 4096) normalized.clear();
    normalized.set(name, normal);
  }
  return normal;
}

type Role = 'inbox' | 'sent' | 'drafts' | 'trash' | 'spam' | 'archive';

export const folderAliases: readonly (readonly [Role, readonly string[]])[] = [
  ['inbox', ['inbox', 'entrada', 'bandeja de entrada']],
  ['sent', ['sent', 'sent items', 'sent mail', 'enviados', 'elementos enviados', 'enviado']],
  ['drafts', ['drafts', 'draft', 'borradores', 'borrador']],
  ['trash', ['trash', 'deleted', 'deleted items', 'deleted messages', 'papelera', 'elementos eliminados', 'elementos borrados']],
  ['spam', ['spam', 'junk', 'junk e-mail', 'junk email', 'correo no deseado']],
  ['archive', ['archive', 'archives', 'archivo', 'all mail', 'todos', 'todo el correo']],
];

const allMailNames = new Set(['all mail', 'todo el correo', 'todos', 'todos los mensajes']);
const neitherRoleNorLabel = new Set([
  'starred',
  'destacados',
  'important',
  'importantes',
  'snoozed',
  'pospuestos',
  'chats',
  'charlas',
  'notes',
  'notas',
  'suggested contacts',
  'contactos sugeridos',
  'my contacts',
  'mis contactos',
]);
// Servers that keep every folder under the inbox ("INBOX.Sent") name these by their tail.
const tailRoles: ReadonlySet<Role> = new Set(['sent', 'drafts', 'trash', 'spam']);

function roleOfCandidate(candidate: string): Role | null {
  for (const [role, names] of folderAliases) if (names.includes(candidate)) return role;
  return null;
}

export const isAllMail = (name: string) => allMailNames.has(normalizeFolderName(name));

// Asked once per copy of every message a merge looks at, for a handful of names.
const roles = new Map<string, Role | null>();

export function folderRole(name: string): Role | null {
  let role = roles.get(name);
  if (role === undefined) {
    role = roleOfName(name);
    if (roles.size >= 4096) roles.clear();
    roles.set(name, role);
  }
  return role;
}

function roleOfName(name: string): Role | null {
  const normal = normalizeFolderName(name);
  const under = /^inbox[/.](.+)$/.exec(normal);
  if (under) {
    const tail = roleOfCandidate(under[1].trim());
    if (tail && tailRoles.has(tail)) return tail;
  }
  const whole = roleOfCandidate(normal);
  if (whole) return whole;
  const first = normal.split(/[/.]/)[0].trim();
  return first !== normal ? roleOfCandidate(first) : null;
}

export const localFolder = (name: string): Folder => folderRole(name) ?? 'inbox';

export function isLabelFolder(name: string): boolean {
  const normal = normalizeFolderName(name);
  return normal !== '' && folderRole(name) === null && !allMailNames.has(normal) && !neitherRoleNorLabel.has(normal);
}

export function folderDisplayName(name: string): string {
  const text = decodeFolderName(name);
  const shown = text
    .replace(/^\[[^\]]*\]\s*[/.]?/, '')
    .replace(/^[\s/._]+/, '')
    .trim();
  return shown || text.trim();
}

export const folderLabelId = (name: string) => `imap:${normalizeFolderName(name)}`;

export const labelColors = ['var(--brass)', 'var(--airmail)', 'var(--calendar)', 'var(--wax)', '#8b5cf6', '#0f766e', '#b45309'] as const;

export function folderLabelColor(name: string): string {
  let hash = 0;
  for (const char of normalizeFolderName(name)) hash = (Math.imul(hash, 31) + char.charCodeAt(0)) >>> 0;
  return labelColors[hash % labelColors.length];
}

export function labelIdForFolder(labels: readonly Label[], folder: string): string {
  const shown = folded(folderDisplayName(folder));
  return labels.find((l) => folded(l.name) === shown)?.id ?? folderLabelId(folder);
}

export function labelIdsOfRefs(refs: readonly RemoteRef[], idOf: (folder: string) => string): string[] {
  const ids: string[] = [];
  for (const ref of refs) {
    if (!isLabelFolder(ref.folder)) continue;
    const id = idOf(ref.folder);
    if (!ids.includes(id)) ids.push(id);
  }
  return ids;
}

/** Labels after a sync that listed these folders; the same list when nothing changed. */
export function syncServerLabels(labels: readonly Label[], folders: readonly string[]): Label[] {
  let changed = false;
  const out: Label[] = [];
  for (const label of labels) {
    if (label.source === 'server' && !isLabelFolder(label.name)) changed = true;
    else out.push(label);
  }
  for (const folder of folders) {
    if (!isLabelFolder(folder)) continue;
    const shown = folded(folderDisplayName(folder));
    const at = out.findIndex((l) => folded(l.name) === shown);
    if (at >= 0) {
      if (out[at].source !== 'server') {
        out[at] = { ...out[at], source: 'server' };
        changed = true;
      }
    } else {
      out.push({ id: folderLabelId(folder), name: folderDisplayName(folder), color: folderLabelColor(folder), source: 'server' });
      changed = true;
    }
  }
  return changed ? out : (labels as Label[]);
}

export const serverLabelIds = (labels: readonly Label[]) => new Set(labels.filter((l) => l.source === 'server').map((l) => l.id));

export function inboxFolder(names: readonly string[]): string | undefined {
  return names.find((n) => normalizeFolderName(n) === 'inbox') ?? names.find((n) => folderRole(n) === 'inbox');
}

export function serverFolderFor(local: string, names: readonly string[]): string | undefined {
  if (local === 'starred' || local === 'snoozed' || local === 'outbox') return undefined;
  if (local === 'inbox') return inboxFolder(names);
  const role = local === 'box' ? 'archive' : local;
  return names.find((n) => folderRole(n) === role);
}

export function foldersToSync(names: readonly string[]): string[] {
  const wanted: string[] = [];
  for (const name of names) if (name && !isAllMail(name) && !wanted.includes(name)) wanted.push(name);
  const inbox = inboxFolder(wanted);
  return inbox === undefined ? wanted : [inbox, ...wanted.filter((n) => n !== inbox)];
}

export function folderOfRef(ref: RemoteRef): Folder {
  const role = folderRole(ref.folder);
  if (role === 'inbox' || ref.inbox === true) return 'inbox';
  if (ref.inbox === false) return role ?? 'archive';
  return role ?? 'inbox';
}

const priorities: Partial<Record<string, number>> = { inbox: 0, sent: 1, drafts: 2, spam: 3, trash: 4, archive: 5 };
export const folderPriority = (folder: string) => priorities[folder] ?? 6;

const uidIn = (m: Message, accountId: string, folder: string) => (m.accountId === accountId && m.remote?.folder === folder ? m.remote.uid : 0);

function lowestOf(messages: readonly Message[], accountId: string, folder: string): number {
  let lowest = 0;
  for (const m of messages) {
    const uid = uidIn(m, accountId, folder);
    if (uid > 0 && (lowest === 0 || uid < lowest)) lowest = uid;
  }
  return lowest;
}

// Each page of older mail asks for the lowest UID held: kept for the last list asked about,
// and worked out for the next list from the records it brought, unless one it took away held it.
let lastLowest: { messages: readonly Message[]; accountId: string; folder: string; lowest: number } | null = null;

/** The lowest UID of the account's server copies in `folder` (the primary copy of each message); 0 for none. */
export function lowestUid(mailbox: Mailbox, accountId: string, folder: string): number {
  const { messages } = mailbox;
  const last = lastLowest?.accountId === accountId && lastLowest.folder === folder ? lastLowest : null;
  let lowest: number | null = null;
  if (last?.messages === messages) lowest = last.lowest;
  else if (last) {
    const diff = messageDiff(last.messages, messages, Math.max(64, messages.length >> 3));
    if (diff && !diff.removed.some((m) => last.lowest > 0 && uidIn(m, accountId, folder) === last.lowest)) {
      const brought = lowestOf(diff.added, accountId, folder);
      lowest = brought > 0 && (last.lowest === 0 || brought < last.lowest) ? brought : last.lowest;
    }
  }
  lowest ??= lowestOf(messages, accountId, folder);
  lastLowest = { messages, accountId, folder, lowest };
  return lowest;
}

export function needsInboxProbe(mailbox: Mailbox, accountId: string): boolean {
  return mailbox.messages.some(
    (m) => m.accountId === accountId && [m.remote, ...(m.remotes ?? [])].some((r) => r !== undefined && r.inbox === undefined && !isAllMail(r.folder)),
  );
}
