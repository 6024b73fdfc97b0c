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
