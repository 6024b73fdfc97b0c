import * as Dialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { Button, Switch, TextInput } from '../../components/controls';
import { DateField, TimeField } from '../../components/DateField';
import { countedKey, useI18n } from '../../i18n';
import { checkEventDraft, moveDraftStart, setDraftAllDay, setRepeat, toggleWeekday, type EventDraft, type DraftProblem } from '../../model/eventDraft';
import type { SaveScope } from '../../model/eventSave';
import type { Contact, Event, Person, Priority, Signature } from '../../model/types';
import { addGuests } from '../../model/eventGuests';
import { openExternalUrl } from '../../bridge/bridge';
import { IconImage } from '../icons/IconProvider';
import { IconPicker } from '../icons/IconPicker';
import { importanceColor, importanceLevels } from '../model/importance';
import { meetingLinkOf, meetingProviderLabel, meetingProviders } from '../model/meeting';
import { DescriptionField } from './DescriptionField';
import { HolidayWarning } from './HolidayWarning';
import type { Settings } from '../../model/settings';

const PROBLEM_KEY: Record<DraftProblem, string> = {
  title: 'calendar.problemTitle',
  end: 'calendar.problemEnd',
  short: 'calendar.problemShort',
  until: 'calendar.problemUntil',
  count: 'calendar.problemCount',
};
const REMINDER_CHOICES = [0, 5, 10, 15, 30, 60, 1440];
const reminderKey = (m: number) => (m === 0 ? 'calendar.reminderAtStart' : REMINDER_CHOICES.includes(m) ? `calendar.reminder${m}` : '');

export interface EventEditorProps {
  mode: 'new' | 'edit';
  draft: EventDraft;
  event?: Event;
  contacts: readonly Contact[];
  settings: Settings;
  /** The mailbox's signatures; the description offers those of the event's account. */
  signatures?: readonly Signature[];
  ask?: 'delete';
  /** A contact dropped on the guest area joins the required guests. */
  dropped?: { contact: Contact; nonce: number } | null;
  onSave(draft: EventDraft, scope: SaveScope): void;
  onDelete(scope: SaveScope): void;
  onClose(): void;
  onOpenMessage(id: string): void;
  onRespond(answer: 'accepted' | 'tentative' | 'declined'): void;
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="ev-field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/** A switch with its name written beside it: a bare switch tells a sighted user nothing. */
function Toggle(props: { label: string; checked: boolean; onCheckedChange(v: boolean): void }) {
  return (
    <label className="ev-editor__toggle">
      <Switch {...props} />
      <span>{props.label}</span>
    </label>
  );
}

export function EventEditor({
  mode,
  draft: initial,
  event,
  contacts,
  settings,
  signatures = [],
  ask,
  dropped,
  onSave,
  onDelete,
  onClose,
  onOpenMessage,
  onRespond,
}: EventEditorProps) {
  const { t, language } = useI18n();
  const [draft, setDraft] = useState(initial);
  const [problem, setProblem] = useState<DraftProblem | null>(null);
  const [question, setQuestion] = useState<'save' | 'delete' | 'confirmDelete' | null>(
    ask === 'delete' ? (event?.recurrence ? 'delete' : 'confirmDelete') : null,
  );
  const [guestText, setGuestText] = useState({ required: '', optional: '' });
  const [guestNote, setGuestNote] = useState({ required: '', optional: '' });
  const [meetingText, setMeetingText] = useState(initial.meeting?.url ?? '');
  const [meetingInvalid, setMeetingInvalid] = useState(false);
  const [iconOpen, setIconOpen] = useState(false);
  const [reminderChoice, setReminderChoice] = useState(10);
  const change = (patch: Partial<EventDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const repeating = !!event?.recurrence;
  const weekStart = settings.calendarWeekStart ?? 1;
  useEffect(() => {
    if (dropped) setDraft((d) => addGuests(d, dropped.contact.email, [dropped.contact], false).draft);
  }, [dropped]);

  const save = () => {
    const p = checkEventDraft(draft);
    setProblem(p);
    if (p) return;
    if (mode === 'edit' && repeating) setQuestion('save');
    else onSave(draft, 'series');
  };
  const askDelete = () => setQuestion(repeating ? 'delete' : 'confirmDelete');
  const guestCount = draft.attendees.length + draft.optionalAttendees.length;
  const r = draft.recurrence;
  const weekdays = Array.from({ length: 7 }, (_, i) => new Date(2026, 0, 4 + i)); // a week from Sunday

  const addGuestText = (kind: 'required' | 'optional') => {
    const result = addGuests(draft, guestText[kind], contacts, kind === 'optional');
    setDraft(result.draft);
    const note = result.problem === 'invalid' ? t('contacts.addressInvalid') : result.problem === 'duplicate' ? t('calendar.guestDuplicate') : '';
    setGuestNote((n) => ({ ...n, [kind]: note }));
    if (!result.problem) setGuestText((g) => ({ ...g, [kind]: '' }));
  };
  const setMeeting = (text: string) => {
    setMeetingText(text);
    if (!text.trim()) {
      setMeetingInvalid(false);
      return change({ meeting: null });
    }
    const link = meetingLinkOf(text.trim());
    setMeetingInvalid(!link);
    if (!link) return change({ meeting: null });
    change({ meeting: link.provider === 'other' && draft.meeting?.provider ? { ...link, provider: draft.meeting.provider } : link });
  };

  return (
    <Dialog.Root open modal={false} onOpenChange={(o) => !o && onClose()}>
      <Dialog.Portal>
        <Dialog.Content className="ev-editor" data-event-editor onInteractOutside={(e) => e.preventDefault()} aria-describedby={undefined}>
          <header className="ev-editor__head">
            <Dialog.Title>{mode === 'new' ? t('calendar.new') : t('calendar.edit')}</Dialog.Title>
            <Dialog.Close asChild>
              <Button variant="ghost" size="icon-sm" aria-label={t('icons.close')}>
                <X size={16} />
              </Button>
            </Dialog.Close>
          </header>
          <form
            className="ev-editor__form"
            onSubmit={(e) => {
              e.preventDefault();
              save();
            }}
          >
            <Field label={t('calendar.titleField')}>
              <TextInput
                autoFocus
                name="title"
                placeholder={t('calendar.titlePlaceholder')}
                value={draft.title}
                onChange={(e) => change({ title: e.target.value })}
              />
            </Field>
            <Toggle label={t('calendar.allDay')} checked={draft.allDay} onCheckedChange={(v) => setDraft((d) => setDraftAllDay(d, v))} />
            <div className="ev-editor__row ev-editor__when">
              <Field label={t('calendar.starts')}>
                <DateField
                  name="startDate"
                  label={t('calendar.starts')}
                  weekStart={weekStart}
                  value={draft.startDate}
                  onChange={(v) => setDraft((d) => moveDraftStart(d, v, d.startTime))}
                />
              </Field>
              {!draft.allDay && (
                <TimeField
                  name="startTime"
                  label={t('calendar.starts')}
                  value={draft.startTime}
                  onChange={(v) => setDraft((d) => moveDraftStart(d, d.startDate, v))}
                />
              )}
              <Field label={t('calendar.ends')}>
                <DateField name="endDate" label={t('calendar.ends')} weekStart={weekStart} value={draft.endDate} onChange={(v) => change({ endDate: v })} />
              </Field>
              {!draft.allDay && <TimeField name="endTime" label={t('calendar.ends')} value={draft.endTime} onChange={(v) => change({ endTime: v })} />}
            </div>
            <HolidayWarning draft={draft} contacts={contacts} settings={settings} />
            <Field label={t('calendar.location')}>
              <TextInput
                name="location"
                placeholder={t('calendar.locationPlaceholder')}
                value={draft.location}
                onChange={(e) => change({ location: e.target.value })}
              />
            </Field>

            <Field label={t('calendar.repeat')}>
              <select name="repeat" value={r?.freq ?? 'none'} onChange={(e) => setDraft((d) => setRepeat(d, e.target.value as 'none'))}>
                <option value="none">{t('calendar.repeatNone')}</option>
                <option value="daily">{t('calendar.repeatDaily')}</option>
                <option value="weekly">{t('calendar.repeatWeekly')}</option>
                <option value="monthly">{t('calendar.repeatMonthly')}</option>
                <option value="yearly">{t('calendar.repeatYearly')}</option>
              </select>
            </Field>
            {r && (
              <div className="ev-editor__repeat">
                <label>
                  {t('calendar.every')}{' '}
                  <input
                    type="number"
                    min={1}
                    max={99}
                    value={r.interval}
                    onChange={(e) => change({ recurrence: { ...r, interval: Math.min(99, Math.max(1, Math.floor(Number(e.target.value)) || 1)) } })}
                  />{' '}
                  {t(`calendar.unit${{ daily: 'Day', weekly: 'Week', monthly: 'Month', yearly: 'Year' }[r.freq]}${r.interval === 1 ? '' : 's'}`)}
                </label>
                {r.freq === 'weekly' && (
                  <div className="ev-editor__weekdays">
                    {weekdays.map((d) => (
                      <button
                        key={d.getDay()}
                        type="button"
                        aria-pressed={r.byWeekday?.includes(d.getDay()) ?? false}
                        aria-label={t('calendar.repeatDay', { day: d.toLocaleDateString(language, { weekday: 'long' }) })}
                        onClick={() => change({ recurrence: toggleWeekday(r, d.getDay()) })}
                      >
                        {d.toLocaleDateString(language, { weekday: 'narrow' })}
                      </button>
                    ))}
                  </div>
                )}
                <label>
                  {t('calendar.repeatEnds')}{' '}
                  <select
                    value={r.until ? 'until' : r.count != null ? 'count' : 'never'}
                    onChange={(e) => {
                      const { until: _u, count: _c, ...rest } = r;
                      const v = e.target.value;
                      change({
                        recurrence: v === 'until' ? { ...rest, until: r.until ?? draft.startDate } : v === 'count' ? { ...rest, count: r.count ?? 3 } : rest,
                      });
                    }}
                  >
                    <option value="never">{t('calendar.repeatNever')}</option>
                    <option value="until">{t('calendar.repeatUntil')}</option>
                    <option value="count">{t('calendar.repeatCount')}</option>
                  </select>
                </label>
                {r.until && (
                  <DateField
                    label={t('calendar.repeatUntil')}
                    weekStart={weekStart}
                    value={r.until}
                    onChange={(v) => v && change({ recurrence: { ...r, until: v } })}
                  />
                )}
                {r.count != null && (
                  <label>
                    {t('calendar.repeatCount')}{' '}
                    <input
                      type="number"
                      min={1}
                      max={400}
                      value={r.count}
                      onChange={(e) => change({ recurrence: { ...r, count: Math.min(400, Math.max(1, Math.floor(Number(e.target.value)) || 1)) } })}
                    />{' '}
                    {t('calendar.repeatTimes')}
                  </label>
                )}
              </div>
            )}

            <Field label={t('calendar.reminders')}>
              <div className="ev-editor__chips">
                {draft.reminders.length === 0 && <span>{t('calendar.reminderNone')}</span>}
                {draft.reminders.map((m) => (
                  <button
                    key={m}
                    type="button"
                    className="ev-chip"
                    aria-label={t('calendar.removeReminder')}
                    onClick={() => change({ reminders: draft.reminders.filter((x) => x !== m) })}
                  >
                    {reminderKey(m) ? t(reminderKey(m)) : `${m} min`} ×
                  </button>
                ))}
                <select value={reminderChoice} onChange={(e) => setReminderChoice(Number(e.target.value))} aria-label={t('calendar.addReminder')}>
                  {REMINDER_CHOICES.map((m) => (
                    <option key={m} value={m}>
                      {t(reminderKey(m))}
                    </option>
                  ))}
                </select>
                <Button
                  type="button"
                  size="sm"
                  variant="ghost"
                  onClick={() => !draft.reminders.includes(reminderChoice) && change({ reminders: [...draft.reminders, reminderChoice] })}
                >
                  {t('calendar.addReminder')}
                </Button>
              </div>
            </Field>

            <Field label={t('calendar.importance')}>
              <div className="ev-editor__chips">
                {importanceLevels.map((level) => (
                  <button
                    key={level}
                    type="button"
                    className="ev-chip"
                    aria-pressed={draft.importance === level}
                    onClick={() => change({ importance: level as Priority })}
                  >
                    <span className="ev-dot" style={{ background: importanceColor(settings, level) }} />
                    {t(`calendar.importance.${level}`)}
                  </button>
                ))}
              </div>
            </Field>

            {settings.calendarEventIcons && (
              <Field label={t('calendar.eventIcon')}>
                <div className="ev-editor__chips">
                  {draft.icon ? <IconImage id={draft.icon} size={32} /> : <span>{t('calendar.eventIconNone')}</span>}
                  <Button type="button" size="sm" variant="ghost" onClick={() => setIconOpen(true)}>
                    {t('calendar.eventIconPick')}
                  </Button>
                  {draft.icon && (
                    <Button type="button" size="sm" variant="ghost" onClick={() => change({ icon: '' })}>
                      {t('icons.clear')}
                    </Button>
                  )}
                </div>
                <IconPicker
                  open={iconOpen}
                  value={draft.icon || undefined}
                  title={t('calendar.eventIcon')}
                  onPick={(id) => change({ icon: id ?? '' })}
                  onClose={() => setIconOpen(false)}
                />
              </Field>
            )}

            <Field label={t('calendar.meeting')}>
              <div className="ev-editor__row">
                <TextInput name="meeting" placeholder={t('calendar.meetingPlaceholder')} value={meetingText} onChange={(e) => setMeeting(e.target.value)} />
                {draft.meeting && (
                  <Button type="button" size="sm" variant="secondary" data-meeting-join onClick={() => void openExternalUrl(draft.meeting!.url)}>
                    {t('calendar.joinMeeting')}
                  </Button>
                )}
              </div>
            </Field>
            {meetingInvalid && <p className="ev-editor__note">{t('calendar.meetingInvalid')}</p>}
            {draft.meeting && meetingLinkOf(draft.meeting.url)?.provider === 'other' && (
              <select
                aria-label={t('calendar.meetingProvider', { provider: '' })}
                data-meeting-provider
                value={draft.meeting.provider}
                onChange={(e) => change({ meeting: { ...draft.meeting!, provider: e.target.value as (typeof meetingProviders)[number] } })}
              >
                {meetingProviders.map((p) => (
                  <option key={p} value={p}>
                    {meetingProviderLabel(p, language)}
                  </option>
                ))}
              </select>
            )}

            <div className="ev-editor__guests" data-drop="guests">
              {(['required', 'optional'] as const).map((kind) => {
                const list = kind === 'required' ? draft.attendees : draft.optionalAttendees;
                const remove = (p: Person) =>
                  change(
                    kind === 'required'
                      ? { attendees: draft.attendees.filter((x) => x !== p) }
                      : { optionalAttendees: draft.optionalAttendees.filter((x) => x !== p) },
                  );
                return (
                  <div key={kind} className="ev-editor__guest-kind" data-guests={kind}>
                    <span>{t(kind === 'required' ? 'calendar.guestsRequired' : 'calendar.guestsOptional')}</span>
                    {kind === 'optional' && <small>{t('calendar.guestsOptionalHint')}</small>}
                    <div className="ev-editor__chips">
                      {list.map((p) => (
                        <button key={p.email} type="button" className="ev-chip" aria-label={t('calendar.removeGuest')} onClick={() => remove(p)}>
                          {p.name || p.email} ×
                        </button>
                      ))}
                    </div>
                    <div className="ev-editor__row">
                      <TextInput
                        name={kind === 'required' ? 'guest' : 'optionalGuest'}
                        placeholder={t('calendar.guestPlaceholder')}
                        value={guestText[kind]}
                        onChange={(e) => setGuestText((g) => ({ ...g, [kind]: e.target.value }))}
                        onKeyDown={(e) => {
                          if (e.key === 'Enter') {
                            e.preventDefault();
                            addGuestText(kind);
                          }
                        }}
                      />
                      <Button type="button" size="sm" variant="ghost" onClick={() => addGuestText(kind)}>
                        {t('calendar.addGuest')}
                      </Button>
                    </div>
                    {guestNote[kind] && <p className="ev-editor__note">{guestNote[kind]}</p>}
                  </div>
                );
              })}
              <small>{t('calendar.guestDrop')}</small>
            </div>
            {guestCount > 0 && (
              <>
                <Toggle label={t('calendar.inviteSend')} checked={draft.invite} onCheckedChange={(v) => change({ invite: v })} />
                <small>{t(countedKey('calendar.inviteCount', guestCount), { n: guestCount })}</small>
              </>
            )}

            <div className="ev-field">
              <span>{t('calendar.description')}</span>
              <DescriptionField draft={draft} setDraft={setDraft} signatures={signatures} />
            </div>

            {event?.organizer && (
              <div className="ev-editor__answer">
                <span>{t('calendar.yourAnswer')}</span>
                {(['accepted', 'tentative', 'declined'] as const).map((a) => (
                  <Button key={a} type="button" size="sm" variant={event.status === a ? 'primary' : 'ghost'} onClick={() => onRespond(a)}>
                    {t({ accepted: 'calendar.accept', tentative: 'calendar.tentative', declined: 'calendar.decline' }[a])}
                  </Button>
                ))}
              </div>
            )}

            {problem && (
              <p role="alert" className="ev-editor__problem">
                {t(PROBLEM_KEY[problem])}
              </p>
            )}

            {question === 'save' || question === 'delete' ? (
              <div className="ev-editor__question" role="alertdialog" aria-label={t('calendar.repeatQuestion')}>
                <strong>{t('calendar.repeatQuestion')}</strong>
                <p>{t('calendar.repeatQuestionBody')}</p>
                <Button type="button" variant="ghost" onClick={() => setQuestion(null)}>
                  {t('common.cancel')}
                </Button>
                <Button type="button" variant="secondary" onClick={() => (question === 'save' ? onSave(draft, 'occurrence') : onDelete('occurrence'))}>
                  {t('calendar.onlyThis')}
                </Button>
                <Button type="button" onClick={() => (question === 'save' ? onSave(draft, 'series') : onDelete('series'))}>
                  {t('calendar.wholeSeries')}
                </Button>
              </div>
            ) : question === 'confirmDelete' ? (
              <div className="ev-editor__question" role="alertdialog" aria-label={t('calendar.deleteTitle')}>
                <strong>{t('calendar.deleteTitle')}</strong>
                <p>{t('calendar.deleteBody')}</p>
                <Button type="button" variant="ghost" onClick={() => setQuestion(null)}>
                  {t('common.cancel')}
                </Button>
                <Button type="button" variant="danger" onClick={() => onDelete('series')}>
                  {t('common.delete')}
                </Button>
              </div>
            ) : (
              <footer className="ev-editor__actions">
                {mode === 'edit' && (
                  <Button type="button" variant="danger" onClick={askDelete}>
                    {t('calendar.deleteEvent')}
                  </Button>
                )}
                {event?.linkedMessageId && (
                  <Button type="button" variant="ghost" onClick={() => onOpenMessage(event.linkedMessageId!)}>
                    {t('calendar.openMessage')}
                  </Button>
                )}
                <Button type="submit" data-event-save>
                  {mode === 'new' ? t('calendar.create') : t('contacts.saveChanges')}
                </Button>
              </footer>
            )}
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
