import { translate } from '../../i18n';
import { msg } from '../testing';
import { formatDay, formatScaleTitle, formatStamp, setDateFormat } from '../../i18n/dates';
import { envelopeLabel, paperOf, selectLabel, trashDaysLeft } from './print';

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

  // One date module for every view: the envelope's stamp, the timeline's and board's days and the desk's periods.
  it.each<[string, Date, 'es' | 'en', string, string, string]>([
    ['locale', new Date(2026, 2, 18, 8, 5), 'es', 'Hoy', '08:05', 'Hoy'],
    ['locale', new Date(2026, 2, 17, 8, 5), 'es', 'Ayer', '17 mar 08:05', 'Ayer'],
    ['locale', new Date(2026, 2, 15, 8, 5), 'en', 'Sunday', 'Mar 15 08:05', 'Sunday'],
    ['locale', new Date(2026, 1, 2, 8, 5), 'es', '2 de feb', '2 feb 08:05', '2 de feb'],
    ['locale', new Date(2024, 10, 3, 8, 5), 'es', '3 nov 2024', '3 nov 24 08:05', '3 nov 2024'],
    ['locale', new Date(2024, 10, 3, 8, 5), 'en', '3 Nov 2024', 'Nov 3, 24 08:05', '3 Nov 2024'],
    ['iso', new Date(2024, 10, 3, 8, 5), 'es', '2024-11-03', '2024-11-03 08:05', '2024-11-03'],
    ['dot', new Date(2026, 1, 2, 8, 5), 'en', '02.02.2026', '02.02.2026 08:05', '02.02.2026'],
    ['mdy', new Date(2026, 2, 18, 8, 5), 'en', 'Today', '08:05', 'Today'],
  ])('in the %s format, %s in %s: day %j, stamp %j, period %j', (format, date, language, day, stamp, period) => {
    setDateFormat(format);
    try {
      expect(formatDay(date, language, now)).toBe(day);
      expect(formatStamp(date, language, now)).toBe(stamp);
      expect(formatScaleTitle(date, 'day', language, now)).toBe(period);
    } finally {
      setDateFormat('locale');
    }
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
      'Ana Díaz: Pago · Hoy 09:00 · mail.mutedShort, common.unread, mail.priorityHigh, mail.attachmentone',
    );
    expect(envelopeLabel(msg({ date: new Date(2026, 2, 18, 9).toISOString() }), t, 'es', 0, false, now)).toBe('Ana Díaz: Hola · Hoy 09:00 · trash.emberNow');
    expect(selectLabel(m, t)).toBe('common.select Ana Díaz: Pago');
    const es = (key: string, vars?: Record<string, string | number>) => translate('es', key, vars);
    const files = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `a${i}`, name: `a${i}.pdf`, kind: 'pdf' as const }));
    const day = new Date(2026, 2, 18, 9).toISOString();
    expect(envelopeLabel(msg({ subject: 'Pago', attachments: files(1), date: day }), es, 'es', null, false, now)).toBe(
      'Ana Díaz: Pago · Hoy 09:00 · 1 adjunto',
    );
    expect(envelopeLabel(msg({ subject: 'Pago', attachments: files(3), date: day }), es, 'es', null, false, now)).toBe(
      'Ana Díaz: Pago · Hoy 09:00 · 3 adjuntos',
    );
  });
});
