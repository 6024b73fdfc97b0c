import { describe, expect, it } from 'vitest';
import { lookupText } from '../i18n/lookup';
import { defaultLabels } from './catalog';
import { labelDisplayName } from './labelText';

const en = (key: string) => lookupText('en', key);
const es = (key: string) => lookupText('es', key);

describe('labelDisplayName', () => {
  it.each([
    ['a default label in English', { id: 'lab-urgent', name: 'Urgente' }, en, 'Urgent'],
    ['a default label in Spanish', { id: 'lab-urgent', name: 'Urgente' }, es, 'Urgente'],
    ['a renamed default label keeps its new name', { id: 'lab-urgent', name: 'Prioridad' }, en, 'Prioridad'],
    ['a label of the user named like a default', { id: 'lab-mine', name: 'Urgente' }, en, 'Urgente'],
    ['a server label', { id: 'srv-Work', name: 'Work' }, es, 'Work'],
  ])('%s', (_, label, t, shown) => {
    expect(labelDisplayName(label, t)).toBe(shown);
  });

  it('has both languages for every default label', () => {
    for (const label of defaultLabels) {
      const key = `labels.default.${label.id}`;
      expect(es(key)).toBe(label.name);
      expect(en(key)).not.toBe(key);
      expect(en(key)).not.toBe(label.name);
    }
  });
});
