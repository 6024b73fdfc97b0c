import { describe, expect, it } from 'vitest';
import { fillTemplate, missingFields, templateFields } from './templates';

describe('templates', () => {
  const template = { subject: 'Pedido {{ Numero }}', body: 'Hola {{nombre}}, el pedido {{numero}} sale hoy. \\{{ numero }} {{ sin valor }}' };

  it('lists each field once, subject first, with its first label; escaped markers are not fields', () => {
    expect(templateFields(template)).toEqual([
      { key: 'numero', label: 'Numero' },
      { key: 'nombre', label: 'nombre' },
      { key: 'sin valor', label: 'sin valor' },
    ]);
    expect(templateFields({ subject: '', body: '\\{{x}} {{  }}' })).toEqual([]);
  });

  it('fills every marker of a key, keeps the ones without a value and unescapes escaped ones', () => {
    expect(fillTemplate(template, { numero: '42', nombre: '' })).toEqual({
      subject: 'Pedido 42',
      body: 'Hola , el pedido 42 sale hoy. {{numero}} {{ sin valor }}',
    });
  });

  it('counts blank values as missing', () => {
    expect(missingFields(template, { numero: '42', nombre: '  ' }).map((f) => f.key)).toEqual(['nombre', 'sin valor']);
  });
});
