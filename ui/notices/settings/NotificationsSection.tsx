// The notifications section of the settings: whether and how notices show, with a live
// sample and the two test buttons. Every change is one settings patch.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { ensureNotificationPermission, isDesktop } from '../../bridge/bridge';
import { Button, Switch } from '../../components/controls';
import { paperColor, paperTones } from '../../model/mailbox';
import type { Settings } from '../../model/types';
import { SectionHeader, SettingsGroup, SettingsRow } from '../../settings/frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../../settings/port';
import { showToast } from '../../store/port';
import { houseIds, resolvePalette } from '../../theme/colors';
import { NoticeCard } from '../cards/NoticeCard';
import { noticeLabels, nowLabel } from '../labels';
import type { Notice } from '../notice';
import { noticeStore } from '../noticeStore';
import type { Presence } from '../policy';
import { isQuietPresence, pollPresence } from '../presence';
import { routeNotice, type RouteAnswer } from '../route';
import { playNoticeSound, unlockNoticeAudio } from '../sound';
import { sampleEventNotice, sampleNotice } from './samples';
import './settings.css';

export interface NotificationDeps {
  desktop(): boolean;
  ensurePermission(): Promise<boolean>;
  route(notice: Notice, settings: Settings): Promise<RouteAnswer>;
  pushInApp(notice: Notice, limit: number): void;
  unlockAudio(): void;
  play(sound: string, volume: number): void;
  poll(callback: (presence: Presence) => void): () => void;
  toast(tone: 'error', title: string, description: string): void;
  now(): number;
}

export const shellNotificationDeps: NotificationDeps = {
  desktop: isDesktop,
  ensurePermission: ensureNotificationPermission,
  route: (notice, settings) => routeNotice(notice, settings),
  pushInApp: (notice, limit) => noticeStore.getState().push(notice, limit),
  unlockAudio: unlockNoticeAudio,
  play: playNoticeSound,
  poll: (callback) => pollPresence(callback),
  toast: (tone, title, description) => showToast({ tone, title, description }),
  now: () => Date.now(),
};

const styles = ['system', 'envelope', 'mailbox', 'ball', 'folded', 'stamp', 'minimal'] as const;
const placements = ['bottom-right', 'bottom-left', 'top-right', 'top-left'] as const;
const scales = [
  ['sm', 340],
  ['md', 400],
  ['lg', 460],
] as const;
const durations = [0, 3, 5, 8] as const;
const sounds = ['off', 'paper', 'chime', 'knock'] as const;
const resumes = ['summary', 'resume', 'drop'] as const;
const leads = [0, 5, 10, 15, 30, 60, 1440] as const;
const arts = ['event', 'none', 'table', 'call'] as const;
const DEFAULT_CUSTOM_WAX = '#c7362f';

let pageCounter = 0;

function Choice<V extends string | number>(props: {
  label: string;
  value: V;
  options: readonly (readonly [V, string])[];
  onChange(v: V): void;
  testId?: string;
}) {
  return (
    <select
      className="pel-field notify-settings__select"
      aria-label={props.label}
      data-testid={props.testId}
      value={String(props.value)}
      onChange={(e) => {
        const found = props.options.find(([v]) => String(v) === e.target.value);
        if (found) props.onChange(found[0]);
      }}
    >
      {props.options.map(([v, text]) => (
        <option key={String(v)} value={String(v)}>
          {text}
        </option>
      ))}
    </select>
  );
}

function Swatch({ colour, label, chosen, onPick, children }: { colour: string; label: string; chosen: boolean; onPick(): void; children?: ReactNode }) {
  return (
    <button
      type="button"
      className="notify-settings__swatch"
      aria-label={label}
      title={label}
      aria-pressed={chosen}
      style={{ '--swatch': colour } as CSSProperties}
      onClick={onPick}
    >
      {children}
    </button>
  );
}

/** The card the settings produce, drawn still at 92 % over the desk. */
export function NoticeSample({ settings }: { settings: Settings }) {
  const notice = sampleNotice(settings);
  const language = settings.language;
  const envelope = notice.notice.style === 'envelope';
  return (
    <div className="notify-settings__sample" data-testid="notify-sample" style={{ paddingTop: envelope ? 56 + 16 : 16 }}>
      <div style={{ transform: 'scale(0.92)', transformOrigin: 'top left' }}>
        <NoticeCard
          notice={notice.notice}
          content={notice.content}
          labels={noticeLabels(language)}
          nowLabel={nowLabel(language)}
          onDismiss={() => undefined}
          still
          variant={notice.notice.style === 'system' ? 'system' : 'notice'}
        />
      </div>
    </div>
  );
}

function usePresenceReading(on: boolean, poll: NotificationDeps['poll']): Presence | null {
  const [presence, setPresence] = useState<Presence | null>(null);
  useEffect(() => {
    if (!on) {
      setPresence(null);
      return;
    }
    return poll(setPresence);
  }, [on, poll]);
  return presence;
}

export function NotificationsSection({ deps = shellNotificationDeps }: { deps?: NotificationDeps }) {
  const mailbox = useSettings((s) => s.mailbox);
  const api = useSettingsApi();
  const { t } = useTexts();
  const settings = mailbox?.settings;
  const presence = usePresenceReading(!!settings?.notifyArrivals && !!settings?.notifyQuietFullscreen, deps.poll);
  const latest = useRef(settings);
  latest.current = settings;
  if (!settings) return null;

  const set = (patch: Partial<Settings>) => api.getState().setSettings(patch);
  const denied = () => deps.toast('error', t('settings.notifyDenied'), t('settings.notifyDeniedHint'));

  async function turnArrivals(on: boolean) {
    if (!on) return set({ notifyArrivals: false });
    deps.unlockAudio();
    if (await deps.ensurePermission()) set({ notifyArrivals: true });
    else {
      set({ notifyArrivals: false });
      denied();
    }
  }

  async function tryNotice(notice: Notice, inAppLimit: number) {
    const current = latest.current ?? settings!;
    if (deps.desktop()) {
      if (!(await deps.ensurePermission())) return denied();
      if (notice.content.kind !== 'event') set({ notifyArrivals: true });
      const answer = await deps.route(notice, { ...current, notifyArrivals: true });
      if (answer === 'failed') deps.toast('error', t('settings.notifyTestFailed'), t('settings.notifyTestFailedHint'));
      return;
    }
    deps.pushInApp(notice, inAppLimit);
    if (notice.content.kind === 'event') return;
    set({ notifyArrivals: true });
    if (!(await deps.ensurePermission())) {
      set({ notifyArrivals: false });
      denied();
    }
  }

  const testKey = () => `${deps.now()}-${++pageCounter}`;
  const palette = resolvePalette(settings.palette);
  const custom = /^#[0-9a-f]{6}$/.test(settings.notifyWax) ? settings.notifyWax : DEFAULT_CUSTOM_WAX;
  const presenceText = () => {
    const state = presence?.state ?? 'unknown';
    const known = ['accepts', 'busy', 'fullscreen', 'presentation', 'quiet', 'unknown'].includes(state) ? state : 'unknown';
    const base = t('settings.notifyPresence.state', { state: t(`settings.notifyPresence.${known}`) });
    return presence?.app ? `${base} · ${presence.app}` : base;
  };

  return (
    <div className="settings-section notify-settings" data-settings-section="notifications">
      <SectionHeader title={t('settings.notifications')} description={t('settings.notificationsHint')} />
      <SettingsGroup label={t('settings.notifyGroup')} hint={t('settings.notifyGroupHint')}>
        <SettingsRow label={t('settings.notifyArrivals')} hint={t('settings.notifyArrivalsHint')}>
          <Switch checked={settings.notifyArrivals} label={t('settings.notifyArrivals')} onCheckedChange={(on) => void turnArrivals(on)} />
        </SettingsRow>
        <SettingsRow label={t('settings.doNotDisturb')} hint={t('settings.doNotDisturbHint')}>
          <Switch checked={settings.doNotDisturb} label={t('settings.doNotDisturb')} onCheckedChange={(on) => set({ doNotDisturb: on })} />
        </SettingsRow>
        <SettingsRow label={t('settings.notifyTest')}>
          <Button
            variant="outline"
            data-testid="notify-test"
            onClick={() => {
              deps.unlockAudio();
              void tryNotice(sampleNotice(settings, `test-${testKey()}`), Math.max(3, settings.notifyStack));
            }}
          >
            {t('settings.notifyTest')}
          </Button>
        </SettingsRow>
      </SettingsGroup>

      <SettingsGroup label={t('settings.notifyStyleGroup')} hint={t('settings.notifyStyleGroupHint')}>
        <div className="notify-settings__styles" data-notify-style role="group" aria-label={t('settings.notifyStyleGroup')}>
          {styles.map((style) => (
            <button
              key={style}
              type="button"
              className="notify-settings__style"
              data-style={style}
              aria-pressed={settings.notifyStyle === style}
              onClick={() => set({ notifyStyle: style })}
            >
              <span
                className={`notify-settings__style-swatch notify-settings__style-swatch--${style}`}
                style={
                  {
                    '--swatch-paper': style === 'system' ? '#1f1f22' : paperColor(sampleNotice(settings).notice.paper),
                    '--swatch-wax': sampleNotice(settings).notice.wax,
                    '--swatch-box': settings.notifyMailbox === 'grey' ? '#8d9198' : 'var(--brass)',
                  } as CSSProperties
                }
              />
              <span>{t(`settings.notifyStyle.${style}`)}</span>
            </button>
          ))}
        </div>
        <p className="settings-group__hint">{t('settings.notifyStyleHint')}</p>
        {settings.notifyStyle === 'mailbox' ? (
          <SettingsRow label={t('settings.notifyMailbox')} hint={t('settings.notifyMailboxHint')}>
            <Choice
              label={t('settings.notifyMailbox')}
              testId="notify-mailbox"
              value={settings.notifyMailbox}
              options={[
                ['brass', t('settings.notifyMailbox.brass')],
                ['grey', t('settings.notifyMailbox.grey')],
              ]}
              onChange={(v) => set({ notifyMailbox: v })}
            />
          </SettingsRow>
        ) : null}
        <SettingsRow label={t('settings.notifyPlacement')}>
          <Choice
            label={t('settings.notifyPlacement')}
            value={settings.notifyPlacement}
            options={placements.map((p) => [p, t(`settings.notifyPlacement.${p}`)] as const)}
            onChange={(v) => set({ notifyPlacement: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.notifyScale')}>
          <Choice
            label={t('settings.notifyScale')}
            testId="notify-scale"
            value={settings.notifyScale}
            options={scales.map(([s, w]) => [s, `${t(`settings.notifyScale.${s}`)} · ${w}`] as const)}
            onChange={(v) => set({ notifyScale: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.notifyPaper')}>
          <div className="notify-settings__swatches">
            <Swatch
              colour="#9a9ca3"
              label={t('settings.notifyPaper.auto')}
              chosen={settings.notifyPaper === 'auto'}
              onPick={() => set({ notifyPaper: 'auto' })}
            />
            {paperTones.map((tone) => (
              <Swatch key={tone} colour={paperColor(tone)} label={tone} chosen={settings.notifyPaper === tone} onPick={() => set({ notifyPaper: tone })} />
            ))}
          </div>
        </SettingsRow>
        <SettingsRow label={t('settings.notifyWax')}>
          <div className="notify-settings__swatches">
            {houseIds.map((id) => (
              <Swatch
                key={id}
                colour={palette.house[id]}
                label={t(`settings.palette.${id}`)}
                chosen={settings.notifyWax === id}
                onPick={() => set({ notifyWax: id })}
              />
            ))}
            <Button
              size="sm"
              variant={settings.notifyWax === '' ? 'outline' : 'ghost'}
              aria-pressed={settings.notifyWax === ''}
              onClick={() => set({ notifyWax: '' })}
            >
              {t('settings.notifyWax.theme')}
            </Button>
            <input
              type="color"
              className="notify-settings__picker"
              aria-label={t('settings.notifyWax.custom')}
              data-testid="notify-wax-custom"
              value={custom}
              onChange={(e) => {
                const value = e.target.value.toLowerCase();
                if (/^#[0-9a-f]{6}$/.test(value)) set({ notifyWax: value });
              }}
            />
          </div>
        </SettingsRow>
      </SettingsGroup>

      <SettingsGroup label={t('settings.notifyBehaviorGroup')}>
        <SettingsRow label={t('settings.notifyDuration')}>
          <Choice
            label={t('settings.notifyDuration')}
            value={settings.notifyDuration}
            options={durations.map((d) => [d, d === 0 ? t('settings.notifyDuration.until') : `${d} s`] as const)}
            onChange={(v) => set({ notifyDuration: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.notifySound')}>
          <div data-notify-sound>
            <Choice
              label={t('settings.notifySound')}
              testId="notify-sound"
              value={settings.notifySound}
              options={sounds.map((s) => [s, t(`settings.notifySound.${s}`)] as const)}
              onChange={(v) => {
                set({ notifySound: v });
                deps.unlockAudio();
                deps.play(v, settings.notifyVolume);
              }}
            />
          </div>
        </SettingsRow>
        {settings.notifySound !== 'off' ? (
          <SettingsRow label={t('settings.notifyVolume')}>
            <input
              type="range"
              min={0}
              max={1}
              step={0.05}
              aria-label={t('settings.notifyVolume')}
              data-testid="notify-volume"
              value={settings.notifyVolume}
              onChange={(e) => set({ notifyVolume: Number(e.target.value) })}
            />
          </SettingsRow>
        ) : null}
        <SettingsRow label={t('settings.notifyStack')} hint={t('settings.notifyStackHint')}>
          <Choice
            label={t('settings.notifyStack')}
            value={settings.notifyStack}
            options={[1, 2, 3].map((n) => [n, String(n)] as const)}
            onChange={(v) => set({ notifyStack: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.notifyPreview')} hint={t('settings.notifyPreviewHint')}>
          <Switch checked={settings.notifyPreview} label={t('settings.notifyPreview')} onCheckedChange={(on) => set({ notifyPreview: on })} />
        </SettingsRow>
      </SettingsGroup>

      <SettingsGroup label={t('settings.notifySample')} hint={t('settings.notifySampleHint')}>
        <NoticeSample settings={settings} />
      </SettingsGroup>

      <SettingsGroup label={t('settings.notifySilenceGroup')} hint={t('settings.notifySilenceHint')}>
        <SettingsRow label={t('settings.notifyQuietFullscreen')} hint={t('settings.notifyQuietFullscreenHint')}>
          <Switch
            checked={settings.notifyQuietFullscreen}
            label={t('settings.notifyQuietFullscreen')}
            onCheckedChange={(on) => set({ notifyQuietFullscreen: on })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.notifyResume')} hint={settings.notifyResume === 'summary' ? t('settings.notifyResume.summaryHint') : undefined}>
          <Choice
            label={t('settings.notifyResume')}
            value={settings.notifyResume}
            options={resumes.map((r) => [r, t(`settings.notifyResume.${r}`)] as const)}
            onChange={(v) => set({ notifyResume: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.notifyPresence')} hint={t('settings.notifyPresenceHint')}>
          <span className="notify-settings__presence" data-testid="notify-presence" data-quiet={isQuietPresence(presence)}>
            {presenceText()}
          </span>
        </SettingsRow>
      </SettingsGroup>

      <SettingsGroup label={t('settings.calendarGroup')} hint={t('settings.calendarGroupHint')}>
        <SettingsRow label={t('settings.calendarLead')} hint={t('settings.calendarLeadHint')}>
          <div data-calendar-lead>
            <Choice
              label={t('settings.calendarLead')}
              value={settings.calendarLeadMinutes}
              options={leads.map((m) => [m, m === 0 ? t('calendar.reminderAtStart') : t(`calendar.reminder${m}`)] as const)}
              onChange={(v) => set({ calendarLeadMinutes: v })}
            />
          </div>
        </SettingsRow>
        <SettingsRow label={t('settings.calendarSurface')} hint={t('settings.calendarSurfaceHint')}>
          <Choice
            label={t('settings.calendarSurface')}
            value={settings.calendarNotifySurface ?? 'window'}
            options={(['window', 'system'] as const).map((s) => [s, t(`settings.calendarSurface.${s}`)] as const)}
            onChange={(v) => set({ calendarNotifySurface: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarArt')} hint={t('settings.calendarArtHint')}>
          <Choice
            label={t('settings.calendarArt')}
            value={settings.calendarNoticeArt ?? 'event'}
            options={arts.map((a) => [a, t(`settings.calendarArt.${a}`)] as const)}
            onChange={(v) => set({ calendarNoticeArt: v })}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarSound')} hint={t('settings.calendarSoundHint')}>
          <Choice
            label={t('settings.calendarSound')}
            value={settings.calendarSound || 'general'}
            options={[['general', t('settings.calendarSound.general')] as const, ...sounds.map((s) => [s, t(`settings.notifySound.${s}`)] as const)]}
            onChange={(v) => {
              set({ calendarSound: v });
              if (v !== 'general') {
                deps.unlockAudio();
                deps.play(v, settings.notifyVolume);
              }
            }}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.calendarTest')} hint={t('settings.calendarTestHint')}>
          <Button
            variant="outline"
            data-testid="calendar-test"
            onClick={() => {
              deps.unlockAudio();
              void tryNotice(sampleEventNotice(settings, `ev-test-${testKey()}`, new Date(deps.now())), Math.max(1, settings.notifyStack));
            }}
          >
            {t('settings.calendarTest')}
          </Button>
        </SettingsRow>
      </SettingsGroup>
      <p className="settings-group__hint notify-settings__note">{t('settings.notifyNativeNote')}</p>
    </div>
  );
}
