import { translate } from '../../i18n';
import { msg } from '../testing';
import { envelopeLabel, formatDay, formatStamp, paperOf, selectLabel, trashDaysLeft } from './print';

const t = (key: string, vars?: Record<string, string | number>) => (vars ? `${key}:${Object.values(vars).join(',')}` : key);
const now = new Date(2026, 2, 18, 10, 30);

describe('envelope print', () => {
  it('picks the paper by aging, the setting, or the id hash', () => {
    const m = msg({ date: new Date(2026, 2, 10, 11).toISOString() });
    expect(paperOf(m, { envelopeAging: true, envelopeAgingDays: 7 }, now)).toBe('canela');
    expect(paperOf(m, { envelopeAging: true, envelopeAgingDays: 8 }, now)).toBe('blanco');
    expect(paperOf(m, { envelopePaper: 'kraft' }, now)).toBe('kraft');
    const auto = paperOf(m, { envelopePaper: 'auto' }, now);
    expect(paperOf(m, {}, now)).toBe(auto);
  });

  it('counts trash days up and only in the trash with a purge', () => {
    const trashed = msg({ folder: 'trash', trashedAt: new Date(2026, 2, 1, 10, 30).toISOString() });
    expect(trashDaysLeft(trashed, 30, now)).toBe(13);
    expect(trashDaysLeft(trashed, 17, now)).toBe(0);
    expect(trashDaysLeft(trashed, 0, now)).toBeNull();
    expect(trashDaysLeft(msg(), 30, now)).toBeNull();
  });

  it('writes days and stamps', () => {
    expect(formatDay(new Date(2026, 2, 18, 8), 'es', now)).toBe('hoy');
    expect(formatDay(new Date(2026, 2, 17, 8), 'es', now)).toBe('ayer');
    expect(formatDay(new Date(2026, 2, 15, 8), 'es', now)).toBe('domingo');
    expect(formatDay(new Date(2026, 1, 2, 8), 'en', now)).toBe('February 2, 2026');
    expect(formatStamp(new Date(2026, 2, 18, 8, 5), 'es', now)).toBe('08:05');
    expect(formatStamp(new Date(2026, 2, 2, 8, 5), 'es', now)).toBe('2 mar 08:05');
  });

  it('speaks the sender, subject, day and states', () => {
    const m = msg({
      subject: 'Pago',
      unread: true,
      priority: 'high',
      attachments: [{ id: 'a', name: 'a.pdf', kind: 'pdf' }],
      date: new Date(2026, 2, 18, 9).toISOString(),
    });
    expect(envelopeLabel(m, t, 'es', null, true, now)).toBe(
      'Ana Díaz: Pago · hoy 09:00 · mail.mutedShort, common.unread, mail.priorityHigh, mail.attachmentone',
    );
    expect(envelopeLabel(msg({ date: new Date(2026, 2, 18, 9).toISOString() }), t, 'es', 0, false, now)).toBe('Ana Díaz: Hola · hoy 09:00 · trash.emberNow');
    expect(selectLabel(m, t)).toBe('common.select Ana Díaz: Pago');
    const es = (key: string, vars?: Record<string, string | number>) => translate('es', key, vars);
    const files = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `a${i}`, name: `a${i}.pdf`, kind: 'pdf' as const }));
    const day = new Date(2026, 2, 18, 9).toISOString();
    expect(envelopeLabel(msg({ subject: 'Pago', attachments: files(1), date: day }), es, 'es', null, false, now)).toBe(
      'Ana Díaz: Pago · hoy 09:00 · 1 adjunto',
    );
    expect(envelopeLabel(msg({ subject: 'Pago', attachments: files(3), date: day }), es, 'es', null, false, now)).toBe(
      'Ana Díaz: Pago · hoy 09:00 · 3 adjuntos',
    );
  });
});
