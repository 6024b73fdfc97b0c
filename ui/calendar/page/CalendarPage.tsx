// The calendar of the main window: five views of the occurrences, the rail, the editor and the dialogs.
import { ChevronLeft, ChevronRight, Plus } from 'lucide-react';
import { Activity, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../../components/controls';
import { useI18n } from '../../i18n';
import {
  addDays,
  dateOfKey,
  dayKey,
  dropResult,
  moveEventToDay,
  parseDropTarget,
  startOfDay,
  stepCalendar,
  VIEW_DEPTH,
  viewWindow,
  weekDays,
  type CalendarMode,
  type OccurrenceShape,
} from '../../model/calendarLayout';
import { dateText, draftOfEvent, newEventDraft, newEventId, timeText, type EventDraft } from '../../model/eventDraft';
import { planDelete, planSave, type SavePlan, type SaveScope } from '../../model/eventSave';
import { countryName } from '../../model/holidayCountries';
import { defaultSettings } from '../../model/settings';
import type { Contact, Event } from '../../model/types';
import { showToast } from '../../store/port';
import { EventEditor } from '../editor/EventEditor';
import { weekStartOf } from '../model/importance';
import { AgendaView } from './AgendaView';
import { CalendarMenus } from './CalendarMenus';
import { CalendarRail } from './CalendarRail';
import { useDragSource, useDragStart, type DragItem } from './drag';
import { HolidayDialog } from './HolidayDialog';
import { HourGrid } from './HourGrid';
import { isKept, KEPT_MODES, WhileShown, type KeptMode } from './keptViews';
import { MonthPicker } from './MonthPicker';
import { MonthView } from './MonthView';
import type { PageActions } from './pageActions';
import { useCalendar, useCalendarApi } from './port';
import { useDayDecor } from './useDayDecor';
import { useLikelyWindows } from './useLikelyWindows';
import { occurrencesMemo, useOccurrences } from './useOccurrences';
import { WeatherPanel } from './WeatherPanel';
import { YearView } from './YearView';
import { MonthMenu } from '../../views/menus/DayMenu';
import './calendar.css';
import { dateName } from './dateNames';

const MODES: CalendarMode[] = ['year', 'month', 'week', 'day', 'agenda'];

type EditorState =
  | { kind: 'new'; draft: EventDraft; key: string; dropped?: { contact: Contact; nonce: number } | null }
  | {
      kind: 'edit';
      event: Event;
      draft: EventDraft;
      occurrenceStart?: string;
      ask?: 'delete';
      key: string;
      dropped?: { contact: Contact; nonce: number } | null;
    };

const asMode = (m: string): CalendarMode => (MODES.includes(m as CalendarMode) ? (m as CalendarMode) : 'month');

export function CalendarPage() {
  const { t, language } = useI18n();
  const api = useCalendarApi();
  const mailbox = useCalendar((s) => s.mailbox);
  const accountId = useCalendar((s) => s.accountId);
  const mode = asMode(useCalendar((s) => s.calendarMode));
  const anchorText = useCalendar((s) => s.calendarAnchor);
  const anchor = useMemo(() => new Date(anchorText), [anchorText]);
  const focus = useCalendar((s) => s.calendarFocus);
  const settings = mailbox?.settings ?? defaultSettings;
  const contacts = mailbox?.contacts ?? [];
  const weekStart = weekStartOf(settings);
  const [selected, setSelected] = useState(() => startOfDay(new Date()));
  const [backMode, setBackMode] = useState<CalendarMode>('month');
  const [editor, setEditor] = useState<EditorState | null>(null);
  const [holidayDay, setHolidayDay] = useState<Date | null>(null);
  const [weather, setWeather] = useState<{ day: string; anchor: HTMLElement } | null>(null);
  const [zoom, setZoom] = useState<'in' | 'out' | null>(null);

  const today = startOfDay(new Date());
  const win = viewWindow(mode, anchor, selected, weekStart, today);
  const items = useOccurrences(mailbox?.events, accountId, win.from, win.to);
  useLikelyWindows(mailbox?.events, accountId, mode, anchor, selected, weekStart);
  const firstYear = win.from.getFullYear();
  const lastYear = addDays(win.to, -1).getFullYear();
  const years = useMemo(() => [...new Set([firstYear, lastYear])], [firstYear, lastYear]);
  const decor = useDayDecor(settings, language, years);

  const setMode = useCallback(
    (next: CalendarMode) => {
      const reduce = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
      setZoom(reduce ? null : VIEW_DEPTH[next] > VIEW_DEPTH[mode] ? 'in' : VIEW_DEPTH[next] < VIEW_DEPTH[mode] ? 'out' : null);
      api.getState().setCalendarMode(next);
    },
    [api, mode],
  );
  const setAnchor = useCallback((d: Date) => api.getState().setCalendarAnchor(d.toISOString()), [api]);

  const accountOf = () => {
    const accounts = mailbox?.accounts ?? [];
    const account = accounts.find((a) => a.id === accountId) ?? accounts[0];
    return { id: account?.id ?? '', tint: account?.color || 'var(--calendar)' };
  };

  const store = (plan: SavePlan) => {
    const s = api.getState();
    plan.put.forEach((e) => s.upsertEvent(e));
    plan.remove.forEach((id) => s.deleteEvent(id));
    if (plan.invite) void s.inviteEvent(plan.invite);
  };

  const pageActions: PageActions = {
    edit(event, occurrence?: OccurrenceShape) {
      setEditor({
        kind: 'edit',
        event,
        draft: draftOfEvent(event, occurrence),
        occurrenceStart: occurrence?.start,
        key: `${event.id}@${occurrence?.start ?? ''}`,
      });
    },
    editAt(event, occurrenceStart) {
      const length = Date.parse(event.end) - Date.parse(event.start);
      pageActions.edit(event, {
        id: `${event.id}@${occurrenceStart}`,
        seriesId: event.id,
        start: occurrenceStart,
        end: new Date(Date.parse(occurrenceStart) + length).toISOString(),
        recurrent: !!event.recurrence,
      });
    },
    duplicate(event, occurrenceStart) {
      const length = Date.parse(event.end) - Date.parse(event.start);
      const draft = draftOfEvent(event, { start: occurrenceStart, end: new Date(Date.parse(occurrenceStart) + length).toISOString() });
      // dates computed at noon, so a change of clocks never moves them
      const shift = (d: string) => dateText(addDays(new Date(`${d}T12:00:00`), 1));
      setEditor({
        kind: 'new',
        draft: { ...draft, id: '', recurrence: null, startDate: shift(draft.startDate), endDate: shift(draft.endDate) },
        key: `dup-${Date.now()}`,
      });
    },
    remove(event, occurrenceStart) {
      if (event.recurrence) {
        setEditor({ kind: 'edit', event, draft: draftOfEvent(event), occurrenceStart, ask: 'delete', key: `del-${event.id}@${occurrenceStart}` });
        return;
      }
      store(planDelete(event, 'series', undefined, new Date()));
      showToast({
        tone: 'success',
        title: t('calendar.eventDeleted'),
        description: event.title,
        action: { label: t('common.undo'), run: () => api.getState().upsertEvent(event) },
      });
    },
    create(at, options = {}) {
      const { id, tint } = accountOf();
      let draft = newEventDraft(at, id, tint, 10, options.keepTime ?? false);
      if (options.end && options.end > at) draft = { ...draft, endDate: dateText(options.end), endTime: timeText(options.end) };
      if (options.contact)
        draft = { ...draft, attendees: [{ id: options.contact.id, name: options.contact.name, email: options.contact.email, hue: options.contact.hue }] };
      setEditor({ kind: 'new', draft, key: `new-${Date.now()}` });
    },
    openDay(day) {
      if (mode !== 'day') setBackMode(mode);
      setSelected(startOfDay(day));
      setAnchor(day);
      setMode('day');
    },
    selectDay(day) {
      setSelected(startOfDay(day));
      document.getElementById(`cal-list-${dayKey(day)}`)?.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
    },
    addHoliday: (day) => setHolidayDay(day),
    openWeather: (day, el) => setWeather({ day, anchor: el }),
  };

  // The views get one lasting set of actions that calls the latest ones, so their memoised
  // cells and blocks are not drawn again on every change of the page.
  const live = useRef(pageActions);
  live.current = pageActions;
  const actions = useMemo<PageActions>(
    () => ({
      edit: (...a) => live.current.edit(...a),
      editAt: (...a) => live.current.editAt(...a),
      duplicate: (...a) => live.current.duplicate(...a),
      remove: (...a) => live.current.remove(...a),
      create: (...a) => live.current.create(...a),
      openDay: (...a) => live.current.openDay(...a),
      selectDay: (...a) => live.current.selectDay(...a),
      addHoliday: (...a) => live.current.addHoliday(...a),
      openWeather: (...a) => live.current.openWeather(...a),
    }),
    [],
  );
  const shownWeek = useMemo(() => weekDays(anchor, weekStart), [anchor, weekStart]);
  const shownDay = useMemo(() => [selected], [selected]);

  const onDrop = (item: DragItem, target: string | null) => {
    if (target === 'guests' && item.kind === 'contact' && editor) {
      setEditor({ ...editor, dropped: { contact: item.contact, nonce: Date.now() } });
      return;
    }
    const result = dropResult(item.kind, target ? parseDropTarget(target, selected) : null);
    if (!result) return;
    if (result.kind === 'snooze' && item.kind === 'mail') api.getState().snooze([item.messageId], result.until);
    else if (result.kind === 'draft' && item.kind === 'contact') actions.create(result.at, { keepTime: true, contact: item.contact });
    else if (result.kind === 'move' && item.kind === 'event') {
      const moved = moveEventToDay(item.event, result.day, new Date());
      if (moved !== item.event) api.getState().upsertEvent(moved);
    }
  };
  const drag = useDragSource(onDrop);
  const startDrag = useDragStart(onDrop);

  // A notice asked to show an event: open its day and its editor.
  useEffect(() => {
    if (!focus || !mailbox) return;
    api.getState().clearCalendarFocus();
    const event = mailbox.events.find((e) => e.id === focus.eventId);
    if (!event) return;
    const start = focus.occurrenceStart || event.start;
    setSelected(startOfDay(new Date(start)));
    setAnchor(new Date(start));
    actions.editAt(event, start);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focus, mailbox]);

  useEffect(() => {
    if (mode !== 'day') return;
    const key = (e: KeyboardEvent) => {
      if (editor || (e.target as HTMLElement)?.closest?.('input, textarea, select, [contenteditable]')) return;
      if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
        const next = stepCalendar('day', anchor, selected, e.key === 'ArrowLeft' ? -1 : 1);
        setSelected(next.selected);
        setAnchor(next.anchor);
      }
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  });

  const step = (dir: 1 | -1) => {
    const next = stepCalendar(mode, anchor, selected, dir);
    setSelected(next.selected);
    setAnchor(next.anchor);
  };

  const title =
    mode === 'day' ? dateName(selected, language, 'fullDay') : mode === 'year' ? String(anchor.getFullYear()) : dateName(anchor, language, 'monthYear');

  // The kept view not on screen is first drawn hidden, over its own window, at React's idle
  // priority: the first switch to it then shows elements already made.
  const itemsOf = (m: KeptMode) => {
    if (m === mode) return items;
    const w = viewWindow(m, anchor, selected, weekStart, today);
    return occurrencesMemo(mailbox?.events ?? [], accountId, w.from, w.to);
  };
  const viewClass = (active: boolean) => `cal__view${active && zoom ? ` cal__view--zoom-${zoom}` : ''}`;

  const forecastDay = weather ? decor.of(dateOfKey(weather.day)).weather : null;
  const shown = decor.shownCountries;

  return (
    <section className={`cal cal--${settings.calendarStyle}`} data-testid="calendar-page" data-calendar-mode={mode}>
      <header className="cal__bar">
        <div className="cal__modes" role="tablist" aria-label={t('calendar.view')}>
          {MODES.map((m) => (
            <button key={m} type="button" role="tab" aria-selected={m === mode} data-calendar-tab={m} onClick={() => setMode(m)}>
              {t(`calendar.${m}`)}
            </button>
          ))}
        </div>
        {mode === 'day' && (
          <Button variant="ghost" size="sm" onClick={() => setMode(backMode)}>
            {t('calendar.back')}
          </Button>
        )}
        <Button variant="ghost" size="sm" onClick={() => (setSelected(today), setAnchor(new Date()))}>
          {t('common.today')}
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label={t('common.previous')} onClick={() => step(-1)}>
          <ChevronLeft size={16} />
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label={t('common.next')} onClick={() => step(1)}>
          <ChevronRight size={16} />
        </Button>
        {mode === 'month' || mode === 'week' || mode === 'agenda' ? (
          <MonthMenu month={anchor} onAddHoliday={actions.addHoliday}>
            <MonthPicker anchor={anchor} onPick={setAnchor} />
          </MonthMenu>
        ) : (
          <h1 className="cal__title">{title}</h1>
        )}
        {shown.length > 1 && (
          <select
            className="cal__filter"
            data-calendar-holiday-filter
            aria-label={t('calendar.holidayFilter')}
            value={shown.includes(settings.calendarHolidayCountryFilter) ? settings.calendarHolidayCountryFilter : ''}
            onChange={(e) => api.getState().setSettings({ calendarHolidayCountryFilter: e.target.value })}
          >
            <option value="">{t('calendar.holidayAll')}</option>
            {shown.map((code) => (
              <option key={code} value={code}>
                {countryName(code, language)}
              </option>
            ))}
          </select>
        )}
        <Button size="sm" data-calendar-new onClick={() => actions.create(selected)}>
          <Plus size={14} /> {t('calendar.new')}
        </Button>
      </header>
      <div className="cal__body">
        {KEPT_MODES.map((m) => (
          <Activity key={m} mode={m === mode ? 'visible' : 'hidden'}>
            <div className={viewClass(m === mode)} data-calendar-view={m === mode ? m : undefined} onAnimationEnd={() => setZoom(null)}>
              <WhileShown
                active={m === mode}
                render={() =>
                  m === 'month' ? (
                    <MonthView
                      anchor={anchor}
                      selected={selected}
                      weekStart={weekStart}
                      items={itemsOf(m)}
                      settings={settings}
                      decor={decor}
                      contacts={contacts}
                      actions={actions}
                      startDrag={startDrag}
                    />
                  ) : (
                    <HourGrid kind="week" days={shownWeek} items={itemsOf(m)} settings={settings} decor={decor} contacts={contacts} actions={actions} />
                  )
                }
              />
            </div>
          </Activity>
        ))}
        {!isKept(mode) && (
          <div className={viewClass(true)} key={mode} data-calendar-view={mode} onAnimationEnd={() => setZoom(null)}>
            {mode === 'day' && <HourGrid kind="day" days={shownDay} items={items} settings={settings} decor={decor} contacts={contacts} actions={actions} />}
            {mode === 'year' && (
              <YearView
                anchor={anchor}
                selected={selected}
                weekStart={weekStart}
                decor={decor}
                onMonth={(m) => {
                  setAnchor(m);
                  setMode('month');
                }}
                onDay={actions.openDay}
                onAddHoliday={actions.addHoliday}
              />
            )}
            {mode === 'agenda' && (
              <CalendarMenus contacts={contacts} actions={actions}>
                <AgendaView items={items} settings={settings} actions={actions} />
              </CalendarMenus>
            )}
          </div>
        )}
        <CalendarRail
          contacts={contacts}
          messages={mailbox?.messages ?? []}
          drag={drag}
          onAdd={(c) => (editor ? setEditor({ ...editor, dropped: { contact: c, nonce: Date.now() } }) : actions.create(selected, { contact: c }))}
        />
      </div>
      {editor && (
        <EventEditor
          key={editor.key}
          mode={editor.kind}
          draft={editor.draft}
          event={editor.kind === 'edit' ? editor.event : undefined}
          ask={editor.kind === 'edit' ? editor.ask : undefined}
          dropped={editor.dropped}
          contacts={contacts}
          settings={settings}
          signatures={mailbox?.signatures ?? []}
          onClose={() => setEditor(null)}
          onSave={(draft: EventDraft, scope: SaveScope) => {
            const existing = editor.kind === 'edit' ? mailbox?.events.find((e) => e.id === editor.event.id) : undefined;
            store(
              planSave({
                draft,
                existing,
                occurrenceStart: editor.kind === 'edit' ? editor.occurrenceStart : undefined,
                scope,
                now: new Date(),
                newId: () => newEventId(),
              }),
            );
            setEditor(null);
          }}
          onDelete={(scope) => {
            if (editor.kind !== 'edit') return;
            store(planDelete(editor.event, scope, editor.occurrenceStart, new Date()));
            setEditor(null);
          }}
          onOpenMessage={(id) => {
            setEditor(null);
            api.getState().setPage('mail');
            api.getState().open(id);
          }}
          onRespond={(answer) => {
            if (editor.kind === 'edit') void api.getState().respondToEvent(editor.event.id, answer);
            setEditor(null);
          }}
        />
      )}
      {holidayDay && <HolidayDialog day={holidayDay} onClose={() => setHolidayDay(null)} />}
      {weather && forecastDay && decor.place && (
        <WeatherPanel day={forecastDay} place={decor.place} settings={settings} anchor={weather.anchor} onClose={() => setWeather(null)} />
      )}
    </section>
  );
}
