// The fixed tables of the mailbox: default labels, built-in stamps and motifs,
// box tones and label styles, motif tones and icon names.
import type { BoxLabelStyle, BoxTone, Label, MotifToneId, Stamp } from './types';

export const defaultLabels: readonly Label[] = Object.freeze([
  { id: 'lab-invoices', name: 'Facturas', color: 'var(--brass)' },
  { id: 'lab-clients', name: 'Clientes', color: 'var(--airmail)' },
  { id: 'lab-travel', name: 'Viajes', color: 'var(--calendar)' },
  { id: 'lab-urgent', name: 'Urgente', color: 'var(--wax)' },
  { id: 'lab-design', name: 'Diseño', color: '#8b5cf6' },
]);

export const builtinStamps: readonly Stamp[] = Object.freeze([
  { id: 'stamp-spam', name: 'Spam', motif: 'spam', builtin: true, enabled: true, match: { field: 'folder', op: 'is', value: 'spam' } },
  { id: 'stamp-propaganda', name: 'Propaganda', motif: 'propaganda', builtin: true, enabled: true, match: { field: 'newsletter', op: 'is', value: 'true' } },
  { id: 'stamp-bloqueado', name: 'Bloqueado', motif: 'bloqueado', builtin: true, enabled: true },
  { id: 'stamp-amenaza', name: 'Amenaza', motif: 'amenaza', builtin: true, enabled: true },
] satisfies Stamp[]);

export const boxTones: readonly BoxTone[] = Object.freeze(
  (
    [
      ['kraft', '#d8bd93', '#c9a87a', '#f7f0e2', '#3a2f21'],
      ['canela', '#e0c48f', '#cfa96c', '#fdf6e6', '#3d3120'],
      ['ocre', '#d9b36a', '#c69c50', '#fbf3df', '#3a2d16'],
      ['oliva', '#b9b58a', '#a29e72', '#f4f3e5', '#2f3122'],
      ['ladrillo', '#c08b72', '#a9765e', '#f9ece5', '#3a241c'],
      ['oficina', '#a9b2bd', '#949eab', '#eef1f5', '#262c35'],
    ] as const
  ).map(([id, cardboard, lid, tag, tagInk]) => ({
    id,
    labelKey: `box.tone.${id}`,
    cardboard,
    lid,
    tag,
    tagInk,
  })),
);

export const boxLabelStyles: readonly BoxLabelStyle[] = Object.freeze(
  (['clasica', 'maquina', 'manuscrita', 'ficha', 'sello'] as const).map((id) => ({ id, labelKey: `box.label.${id}` })),
);

export const motifTones: readonly { id: MotifToneId; color: string }[] = Object.freeze([
  { id: 'wax', color: 'var(--wax)' },
  { id: 'wax-deep', color: 'var(--wax-deep)' },
  { id: 'airmail', color: 'var(--airmail)' },
  { id: 'brass', color: 'var(--brass)' },
  { id: 'calendar', color: 'var(--calendar)' },
  { id: 'ink', color: 'var(--paper-ink)' },
]);

export const motifIconNames: readonly string[] = Object.freeze([
  'ban',
  'megaphone',
  'flame',
  'badge',
  'heart',
  'ticket',
  'star',
  'flag',
  'shield',
  'alert',
  'check',
  'cross',
  'clock',
  'calendar',
  'bell',
  'target',
  'award',
  'lightbulb',
  'zap',
  'map',
  'plane',
  'house',
  'leaf',
  'sun',
  'moon',
  'globe',
  'truck',
  'cart',
  'card',
  'wallet',
  'receipt',
  'landmark',
  'briefcase',
  'code',
  'chart',
  'paperclip',
  'file',
  'book',
  'music',
  'camera',
  'image',
  'coffee',
  'gift',
  'users',
  'key',
  'lock',
  'puzzle',
  'wrench',
  'scissors',
  'tag',
]);

/** The eight built-in motifs in display order. */
export const builtinMotifs: readonly { id: string; icon: string; tone: MotifToneId }[] = Object.freeze([
  { id: 'amenaza', icon: 'shield', tone: 'wax-deep' },
  { id: 'spam', icon: 'ban', tone: 'wax' },
  { id: 'bloqueado', icon: 'lock', tone: 'wax-deep' },
  { id: 'propaganda', icon: 'megaphone', tone: 'airmail' },
  { id: 'cupon', icon: 'ticket', tone: 'brass' },
  { id: 'urgente', icon: 'flame', tone: 'wax-deep' },
  { id: 'oficial', icon: 'badge', tone: 'ink' },
  { id: 'corazon', icon: 'heart', tone: 'calendar' },
]);

export function motifToneColor(tone: string): string {
  return motifTones.find((entry) => entry.id === tone)?.color ?? 'var(--paper-ink)';
}

export const folders = ['inbox', 'archive', 'trash', 'spam', 'sent', 'drafts', 'outbox', 'snoozed', 'box'] as const;
