// Whether an attachment could run code or hide something, judged from its name and type
// (and, when the bytes are at hand, a ZIP's table of contents). Nothing that is not "safe"
// is previewed, drawn inline or opened from the program.

export type RiskLevel = 'safe' | 'warning' | 'danger';
export type RiskReason =
  'none' | 'executable' | 'script' | 'shortcut' | 'disk-image' | 'macro' | 'double-extension' | 'mime-mismatch' | 'nested-archive' | 'encrypted-archive';

export interface RiskVerdict {
  level: RiskLevel;
  reason: RiskReason;
  extension?: string;
  disguised?: string;
  inside?: string;
}

type Category = 'executable' | 'script' | 'shortcut' | 'disk-image' | 'macro';

const categories: readonly { category: Category; level: RiskLevel; extensions: readonly string[] }[] = [
  {
    category: 'executable',
    level: 'danger',
    extensions: [
      'exe',
      'com',
      'scr',
      'pif',
      'msi',
      'msp',
      'cpl',
      'dll',
      'sys',
      'bin',
      'jar',
      'apk',
      'app',
      'run',
      'gadget',
      'msc',
      // Linux's own launchers and packages.
      'appimage',
      'deb',
      'rpm',
      'flatpakref',
      'flatpak',
      'snap',
    ],
  },
  {
    category: 'script',
    level: 'danger',
    extensions: [
      'js',
      'jse',
      'mjs',
      'cjs',
      'vbs',
      'vbe',
      'wsf',
      'wsh',
      'ps1',
      'psm1',
      'psd1',
      'bat',
      'cmd',
      'sh',
      'bash',
      'zsh',
      'command',
      'reg',
      'hta',
      'scpt',
      'workflow',
      'py',
    ],
  },
  { category: 'shortcut', level: 'danger', extensions: ['lnk', 'url', 'webloc', 'desktop'] },
  { category: 'disk-image', level: 'danger', extensions: ['iso', 'img', 'vhd', 'vhdx', 'dmg', 'toast', 'udf'] },
  { category: 'macro', level: 'warning', extensions: ['docm', 'dotm', 'xlsm', 'xltm', 'xlam', 'pptm', 'potm', 'ppam'] },
];

const executableTypes = new Set([
  'application/x-msdownload',
  'application/x-msdos-program',
  'application/x-dosexec',
  'application/x-executable',
  'application/x-msi',
  'application/x-sh',
  'application/x-bat',
  'application/x-powershell',
  'application/vnd.microsoft.portable-executable',
  'application/java-archive',
  'application/vnd.appimage',
  'application/vnd.debian.binary-package',
  'application/x-rpm',
  'application/x-sharedlib',
  'application/x-pie-executable',
  'application/x-shellscript',
]);

const activeTypes = new Set([
  'text/html',
  'application/xhtml+xml',
  'application/javascript',
  'text/javascript',
  'application/ecmascript',
  'image/svg+xml',
  'application/x-httpd-php',
]);
const activeExtensions = new Set(['html', 'htm', 'xhtml', 'svg', 'js', 'mjs', 'cjs', 'php']);

/** The lower-cased extensions after the first dot of the last path component; empty pieces dropped. */
export function extensionsOf(name: string): string[] {
  const last = name.split(/[/\\]/).pop() ?? '';
  const dot = last.indexOf('.');
  if (dot < 0) return [];
  return last
    .slice(dot + 1)
    .toLowerCase()
    .split('.')
    .filter((piece) => piece !== '');
}

const SAVED_NAME_LIMIT = 120;

/**
 * The name the back end saves a file under: the last path component, every character but
 * ASCII letters, digits, space, "-", "." and "_" made "_", blanks and dots trimmed at both ends.
 */
export function savedFileName(name: string): string {
  const last = name.split(/[/\\]/).pop() ?? '';
  const mapped = Array.from(last, (c) => (/^[A-Za-z0-9 ._-]$/.test(c) ? c : '_')).join('');
  const trimmed = mapped
    .trim()
    .replace(/^\.+|\.+$/g, '')
    .trim();
  return trimmed === '' ? 'adjunto' : trimmed.slice(0, SAVED_NAME_LIMIT);
}

function categoryOf(extension: string) {
  return categories.find((row) => row.extensions.includes(extension));
}

function classifyName(name: string, mime: string): RiskVerdict {
  const extensions = extensionsOf(name);
  const extension = extensions.at(-1);
  const type = mime.trim().toLowerCase().split(';')[0].trim();
  const row = extension === undefined ? undefined : categoryOf(extension);
  if (row && extension !== undefined) {
    const disguised = extensions.length > 1 ? extensions[extensions.length - 2] : undefined;
    return disguised !== undefined
      ? { level: row.level, reason: 'double-extension', extension, disguised }
      : { level: row.level, reason: row.category, extension };
  }
  if (executableTypes.has(type)) return { level: 'danger', reason: 'executable', ...(extension ? { extension } : {}) };
  if (activeTypes.has(type) && extension !== undefined && !activeExtensions.has(extension)) {
    return { level: 'warning', reason: 'mime-mismatch', extension };
  }
  return { level: 'safe', reason: 'none', ...(extension ? { extension } : {}) };
}

const rank: Record<RiskLevel, number> = { safe: 0, warning: 1, danger: 2 };

/** The more severe of two verdicts; the first on a tie. */
function worse(a: RiskVerdict, b: RiskVerdict): RiskVerdict {
  return rank[b.level] > rank[a.level] ? b : a;
}

const ZIP_END = 0x06054b50;
const ZIP_ENTRY = 0x02014b50;
const ZIP_END_SIZE = 22;
const ZIP_END_SEARCH = 65_557;
const ZIP_ENTRY_SIZE = 46;

/** The names and encryption flags of a ZIP's central directory; nothing when the bytes are no ZIP. */
export function zipEntries(bytes: Uint8Array): { name: string; encrypted: boolean }[] {
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b) return [];
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const lowest = Math.max(0, bytes.length - ZIP_END_SEARCH);
  let end = -1;
  for (let at = bytes.length - ZIP_END_SIZE; at >= lowest; at--) {
    if (view.getUint32(at, true) === ZIP_END) {
      end = at;
      break;
    }
  }
  if (end < 0) return [];
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries: { name: string; encrypted: boolean }[] = [];
  const decoder = new TextDecoder();
  for (let i = 0; i < count; i++) {
    if (at + ZIP_ENTRY_SIZE > bytes.length || view.getUint32(at, true) !== ZIP_ENTRY) break;
    const flags = view.getUint16(at + 8, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    if (at + ZIP_ENTRY_SIZE + nameLength > bytes.length) break;
    const name = decoder.decode(bytes.subarray(at + ZIP_ENTRY_SIZE, at + ZIP_ENTRY_SIZE + nameLength));
    entries.push({ name, encrypted: (flags & 1) === 1 });
    at += ZIP_ENTRY_SIZE + nameLength + extraLength + commentLength;
  }
  return entries;
}

function classifyArchive(bytes: Uint8Array, extension: string | undefined): RiskVerdict | null {
  const entries = zipEntries(bytes);
  const keep = extension ? { extension } : {};
  if (entries.some((e) => e.encrypted)) return { level: 'warning', reason: 'encrypted-archive', ...keep };
  const risky = entries.find((e) => {
    const last = extensionsOf(e.name).at(-1);
    return last !== undefined && categoryOf(last) !== undefined;
  });
  return risky ? { level: 'danger', reason: 'nested-archive', inside: risky.name, ...keep } : null;
}

/**
 * The verdict on an attachment. Both the name as written and the name it will be saved
 * under are judged ("factura.exe " is saved as "factura.exe"); the worse one counts.
 */
export function classifyAttachment(file: { name: string; mime: string }, bytes?: Uint8Array): RiskVerdict {
  const verdict = worse(classifyName(file.name, file.mime), classifyName(savedFileName(file.name), file.mime));
  if (verdict.level !== 'safe' || !bytes) return verdict;
  return classifyArchive(bytes, verdict.extension) ?? verdict;
}

/** ".pdf → .exe", ".exe", or nothing. */
export function riskExtensionText(verdict: RiskVerdict): string {
  if (verdict.disguised && verdict.extension) return `.${verdict.disguised} → .${verdict.extension}`;
  return verdict.extension ? `.${verdict.extension}` : '';
}
