// The settings page: the bar of sections in their groups, and the open section below.
import { Fragment, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTheme } from '../theme/ThemeProvider';
import { SectionHeader } from './frame/layout';
import { useRowRules } from './frame/useRowRules';
import { useSettings, useSettingsApi, useTexts } from './port';
import { usePinLock } from './privacy/pinLock';
import { openSection, settingsSections, type SectionGroup } from './sectionTable';
import { sectionIcons, sectionViews } from './sectionViews';
import './frame/frame.css';
import './settingsPage.css';

const groups: readonly SectionGroup[] = ['desk', 'mail', 'app'];

export function SettingsPage() {
  const api = useSettingsApi();
  const { t } = useTexts();
  const mailbox = useSettings((s) => s.mailbox);
  const accountId = useSettings((s) => s.accountId);
  const current = useSettings((s) => s.settingsSection);
  const pinSet = usePinLock((s) => s.pinSet);
  const { theme } = useTheme();
  const sections = settingsSections({ mailbox, accountId, theme, pinSet }, t);
  const open = openSection(sections, current);
  const pane = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLElement>(null);
  const [mark, setMark] = useState<{ left: number; top: number; width: number } | null>(null);
  useEffect(() => {
    pane.current?.scrollTo?.({ top: 0 });
  }, [current]);
  // The underline slides from the button that was open to the one that is.
  useLayoutEffect(() => {
    const button = bar.current?.querySelector<HTMLElement>(`[data-settings-section="${open.id}"]`);
    // The strip wraps in a narrow window: the mark goes under the button's own row.
    if (button) setMark({ left: button.offsetLeft + 10, top: button.offsetTop + button.offsetHeight - 2, width: Math.max(0, button.offsetWidth - 20) });
  }, [open.id]);
  useRowRules(bar, '.settings-page__rule', sections.map((s) => s.label).join('|'));
  const View = sectionViews[open.id];
  const Icon = sectionIcons[open.id];
  return (
    <main className="settings-page" data-settings-page>
      <nav ref={bar} className="settings-page__bar" data-settings-nav aria-labelledby="settings-title">
        {mark && <span className="settings-page__mark" aria-hidden="true" style={{ left: mark.left, top: mark.top, width: mark.width }} />}
        <div className="sr-only">
          <h1 id="settings-title">{t('settings.title')}</h1>
          <p>{t('settings.subtitle')}</p>
        </div>
        {groups.map((group, gi) => (
          <Fragment key={group}>
            {gi > 0 && <span className="settings-page__rule" aria-hidden="true" />}
            <div className="settings-page__group" role="group" aria-labelledby={`settings-group-${group}`}>
              <h2 className="sr-only" id={`settings-group-${group}`}>
                {t(`settings.group.${group}`)}
              </h2>
              {sections
                .filter((s) => s.group === group)
                .map((s) => {
                  const SectionIcon = sectionIcons[s.id];
                  return (
                    <button
                      key={s.id}
                      type="button"
                      className="settings-page__link"
                      data-settings-section={s.id}
                      aria-current={s.id === open.id ? 'page' : undefined}
                      aria-description={s.summary}
                      title={`${s.label} · ${s.summary}`}
                      onClick={() => api.getState().setSettingsSection(s.id)}
                    >
                      <SectionIcon size={15} />
                      <span>{s.label}</span>
                    </button>
                  );
                })}
            </div>
          </Fragment>
        ))}
      </nav>
      <div className="settings-page__pane" ref={pane}>
        <div className="settings-page__column" key={open.id} data-section-view={open.id}>
          <SectionHeader icon={<Icon size={20} />} title={open.label} description={open.hint} />
          {View && <View />}
        </div>
      </div>
    </main>
  );
}
