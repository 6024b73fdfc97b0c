// Screens the first paint never draws live in files of their own, fetched the first time
// they are shown, so a start parses and runs only what it draws.
import { createElement, lazy, useState, type ComponentType } from 'react';
import { loadLanguage } from '../i18n/lookup';

// Other windows draw their first frame in the language they were opened in: both dictionaries first.
const withEnglish = <T>(screen: Promise<T>): Promise<T> => Promise.all([screen, loadLanguage('en')]).then(([loaded]) => loaded);

/**
 * A lazy screen whose code can be fetched ahead (`preload`): once it is there, the screen draws at
 * once instead of suspending for a turn. Each mount keeps the kind it began with.
 */
export function preloadable<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  const preload = () =>
    (pending ??= load().then(
      (screen) => (loaded = screen),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    ));
  const Lazy = lazy(() => preload().then((screen) => ({ default: screen })));
  function Screen(props: P) {
    const [Shown] = useState<ComponentType<P>>(() => loaded ?? Lazy);
    return createElement(Shown, props);
  }
  return Object.assign(Screen, { preload });
}

export const SettingsPage = preloadable(() => import('../settings/SettingsPage').then((m) => m.SettingsPage));
export const ContactsPage = preloadable(() => import('../contacts/ContactsPage').then((m) => m.ContactsPage));
export const RulesPage = lazy(() => import('../organise/rules/RulesPage').then((m) => ({ default: m.RulesPage })));
export const BoxesAdmin = lazy(() => import('../organise/boxes/BoxesAdmin').then((m) => ({ default: m.BoxesAdmin })));
export const ThreatsPage = lazy(() => import('../attachments/ThreatsPage').then((m) => ({ default: m.ThreatsPage })));
export const AttachmentsShelf = lazy(() => import('../attachments/AttachmentsShelf').then((m) => ({ default: m.AttachmentsShelf })));
export const CalendarPage = preloadable(() => import('../calendar/page/CalendarPage').then((m) => m.CalendarPage));
export const ComposeHost = preloadable(() => import('../compose/ComposeHost').then((m) => m.ComposeHost));

/** The code of the screens a place shows (a tour step's page and its compose sheet), fetched. */
export function pageCode(place: { page: string; compose?: boolean }): Promise<unknown> {
  const pages: Record<string, () => Promise<unknown>> = { settings: SettingsPage.preload, contacts: ContactsPage.preload, calendar: CalendarPage.preload };
  return Promise.all([pages[place.page]?.(), place.compose ? ComposeHost.preload() : undefined]);
}

// Windows other than the main one.
export const LetterSurface = lazy(() => withEnglish(import('./Surfaces')).then((m) => ({ default: m.LetterSurface })));
export const ComposeSurface = lazy(() => withEnglish(import('./Surfaces')).then((m) => ({ default: m.ComposeSurface })));
export const NotifySurface = lazy(() => withEnglish(import('../notices/NotifySurface')).then((m) => ({ default: m.NotifySurface })));
export const EventNoticeSurface = lazy(() => withEnglish(import('../notices/EventNoticeSurface')).then((m) => ({ default: m.EventNoticeSurface })));
