// Writes pelmora.db for the calendar scenario with the page's own store code through the
// shell's real SQL service: one local account, a few events around today (one repeating,
// one with an icon from the user's folder), holidays of Spain on, the weather of Madrid on, and
// no icon folder: the scenario picks it in the settings. No reminders, so no notice covers the
// pictures of the views.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_calendar.ts -- BRIDGE CONFIG-DIR
import { emptyMailbox } from '../../../ui/model/mailbox';
import type { Event, Mailbox } from '../../../ui/model/types';
import { SqlDatabase } from '../../../ui/storage/sql';
import { SqliteMailboxStore } from '../../../ui/storage/sqliteMailboxStore';
import { stdioBridgeService } from '../../../ui/storage/testing/stdioBridge';

function at(day: Date, offset: number, hour: number, minutes = 0): Date {
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + offset, hour, minutes);
}

function event(id: string, title: string, start: Date, hours: number, extra: Partial<Event> = {}): Event {
  return {
    id,
    accountId: 'acc-local',
    title,
    start: start.toISOString(),
    end: new Date(start.getTime() + hours * 3_600_000).toISOString(),
    allDay: false,
    attendees: [],
    tint: '#1f9e8f',
    status: 'accepted',
    reminders: [],
    ...extra,
  };
}

export function seedCalendar(now: Date): Mailbox {
  const empty = emptyMailbox();
  return {
    ...empty,
    accounts: [{ id: 'acc-local', name: 'Local', email: 'yo@pelmora.test', provider: 'local', color: 'var(--calendar)', fromName: 'Yo' }],
    events: [
      event('ev-dentista', 'Dentista', at(now, 0, 9), 1),
      event('ev-cumple', 'Cumpleaños de Ana', at(now, 1, 18), 2, { icon: 'folder:torta.svg' }),
      event('ev-daily', 'Daily del equipo', at(now, -3, 9, 30), 0.25, { recurrence: { freq: 'daily', interval: 1 } }),
      event('ev-declinado', 'Invitación rechazada', at(now, 0, 15), 1, { status: 'declined' }),
    ],
    settings: {
      ...empty.settings,
      activeAccountId: 'acc-local',
      welcomeSeen: true,
      tourEnabled: false,
      calendarCountry: 'ES',
      calendarHolidayTint: true,
      calendarHolidayNames: true,
      calendarEventIcons: true,
      weatherEnabled: true,
      weatherCountry: 'ES',
      weatherPlace: 'Madrid',
      weatherDetails: true,
    },
  };
}

async function main() {
  const [bridge, folder] = process.argv.slice(2).filter((a) => a !== '--');
  if (!bridge || !folder) throw new Error('usage: seed_calendar.ts BRIDGE CONFIG-DIR');
  const service = stdioBridgeService(bridge, folder);
  try {
    await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service)).save(seedCalendar(new Date()));
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(`seed_calendar: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
