import * as calendarCore from './calendarCore';
import * as calendarPage from './calendarPage';
import * as contacts from './contacts';
import * as lock from './lock';
import * as notices from './notices';
import * as organise from './organise';
import * as pgpKeys from './pgpKeys';
import * as speed from './speed';

/** Each area's own texts, merged after the core dictionaries. */
export const areas = { calendarCore, calendarPage, contacts, lock, notices, organise, pgpKeys, speed } as const;
