// Templates: canned messages with {{blanks}} that compose asks to fill in.
import type { Template } from '../model/types';

export interface TemplateField {
  key: string;
  label: string;
}

// "\{{x}}" is an escaped marker: written out as "{{x}}", never asked for.
const markerPattern = /(\\?)\{\{\s*([^{}\n]+?)\s*\}\}/g;

interface Marker {
  escaped: boolean;
  key: string;
  label: string;
}

function markersOf(text: string): Marker[] {
  return [...text.matchAll(markerPattern)]
    .map((m) => ({ escaped: m[1] === '\\', label: m[2].trim(), key: m[2].trim().toLowerCase() }))
    .filter((m) => m.key !== '');
}

/** The distinct fields of the subject and then the body, in order, with the first label of each. */
export function templateFields(template: Pick<Template, 'subject' | 'body'>): TemplateField[] {
  const fields = new Map<string, string>();
  for (const marker of [...markersOf(template.subject), ...markersOf(template.body)]) {
    if (!marker.escaped && !fields.has(marker.key)) fields.set(marker.key, marker.label);
  }
  return [...fields].map(([key, label]) => ({ key, label }));
}

function fill(text: string, values: Readonly<Record<string, string>>): string {
  return text.replace(markerPattern, (whole, escape: string, rawLabel: string) => {
    const label = rawLabel.trim();
    if (!label) return whole;
    if (escape) return `{{${label}}}`;
    const key = label.toLowerCase();
    return Object.prototype.hasOwnProperty.call(values, key) ? values[key] : whole;
  });
}

/** Every marker with a value (an empty one included) replaced; the others left as they are. */
export function fillTemplate(template: Pick<Template, 'subject' | 'body'>, values: Readonly<Record<string, string>>) {
  return { subject: fill(template.subject, values), body: fill(template.body, values) };
}

/** The fields whose value is absent or blank. */
export function missingFields(template: Pick<Template, 'subject' | 'body'>, values: Readonly<Record<string, string>>): TemplateField[] {
  return templateFields(template).filter((field) => !(values[field.key] ?? '').trim());
}

/** Per key, the first label and how often it occurs (escaped markers left out). */
export function markerCounts(text: string): { key: string; label: string; count: number }[] {
  const counts = new Map<string, { key: string; label: string; count: number }>();
  for (const marker of markersOf(text)) {
    if (marker.escaped) continue;
    const seen = counts.get(marker.key);
    if (seen) seen.count++;
    else counts.set(marker.key, { key: marker.key, label: marker.label, count: 1 });
  }
  return [...counts.values()];
}

/** A name proposal from a subject: no reply prefix, no markers, at most 40 characters. */
export function templateTitle(subject: string): string {
  const text = subject
    .replace(/^\s*(re|rv|fwd|fw):\s*/i, '')
    .replace(markerPattern, '')
    .replace(/\s+/g, ' ')
    .trim();
  return text.length > 40 ? `${text.slice(0, 39)}…` : text;
}

/** "{{label}}" put at the caret, the caret after it; none for a label with nothing left. */
export function insertMarker(text: string, label: string, caret: number): { text: string; caret: number } | null {
  const clean = label.replace(/[{}]/g, '').replace(/\s+/g, ' ').trim();
  if (!clean) return null;
  const at = Math.min(Math.max(0, caret), text.length);
  const marker = `{{${clean}}}`;
  return { text: text.slice(0, at) + marker + text.slice(at), caret: at + marker.length };
}
