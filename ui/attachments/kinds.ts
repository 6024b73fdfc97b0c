// The badge of an attachment kind: its icon and its hue; an unknown kind looks like "other".
import { Calendar, File, FileArchive, FileSpreadsheet, FileText, Film, Image, Music, Presentation, type LucideIcon } from 'lucide-react';

export const kindHues: Record<string, number> = {
  pdf: 4,
  doc: 224,
  sheet: 148,
  slide: 26,
  image: 190,
  video: 258,
  audio: 286,
  archive: 44,
  calendar: 168,
  other: 214,
};

const kindIcons: Record<string, LucideIcon> = {
  pdf: FileText,
  doc: FileText,
  sheet: FileSpreadsheet,
  slide: Presentation,
  image: Image,
  video: Film,
  audio: Music,
  archive: FileArchive,
  calendar: Calendar,
  other: File,
};

export function kindHue(kind: string): number {
  return kindHues[kind] ?? kindHues.other;
}

export function kindIcon(kind: string): LucideIcon {
  return kindIcons[kind] ?? kindIcons.other;
}

/** The gradient a file badge is drawn on. */
export function kindGradient(kind: string): string {
  const hue = kindHue(kind);
  return `linear-gradient(135deg, hsl(${hue} 52% 48%), hsl(${hue + 30} 50% 33%))`;
}
