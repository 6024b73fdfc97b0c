// Which files may become pictures inside the text.
import { attachmentKind } from '../shared/attachmentKind';

export type InlineImageProblem = 'risky' | 'vector' | 'too-big' | 'not-image';
export interface FileFacts {
  name: string;
  type?: string;
  size: number;
}
/** The attachment risk judge; answers "safe" for files that may be shown. */
export type RiskJudge = (file: { name: string; mime: string }) => 'safe' | 'warning' | 'danger';

export const INLINE_IMAGE_MAX_BYTES = 2_097_152;
const rasterTypes = ['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/avif', 'image/bmp'];
const rasterExtensions = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'avif', 'bmp'];

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot < 0
    ? ''
    : name
        .slice(dot + 1)
        .trim()
        .toLowerCase();
};

// Until the attachment risk tables are shared, a picture named like a program or script is refused.
const launchers = new Set([
  'exe',
  'com',
  'bat',
  'cmd',
  'scr',
  'pif',
  'msi',
  'msp',
  'ps1',
  'vbs',
  'vbe',
  'js',
  'jse',
  'wsf',
  'wsh',
  'hta',
  'cpl',
  'jar',
  'lnk',
  'reg',
  'sh',
  'run',
  'bin',
  'appimage',
  'deb',
  'rpm',
  'flatpak',
  'flatpakref',
  'snap',
  'dll',
  'html',
  'htm',
]);
export const launcherRisk: RiskJudge = ({ name }) => (launchers.has(extensionOf(name.replace(/[\s.]+$/, ''))) ? 'danger' : 'safe');

export function inlineImageProblem(file: FileFacts, judge: RiskJudge = launcherRisk): InlineImageProblem | null {
  const type = (file.type ?? '').trim().toLowerCase();
  if (judge({ name: file.name, mime: type }) !== 'safe') return 'risky';
  const extension = extensionOf(file.name);
  if (type.includes('svg') || extension === 'svg') return 'vector';
  const raster =
    rasterTypes.includes(type) ||
    ((type === '' || type.startsWith('image/')) && rasterExtensions.includes(extension) && attachmentKind(file.name, '') === 'image');
  if (raster) return file.size > INLINE_IMAGE_MAX_BYTES ? 'too-big' : null;
  return 'not-image';
}
