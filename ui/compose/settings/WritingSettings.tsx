// The settings page "Escritura": where compose opens, what closing does, signatures and templates.
import { Segmented } from '../../components/controls';
import { useI18n } from '../../i18n/I18nProvider';
import { useCompose, useComposeApi } from '../port';
import { SignatureSettings } from './SignatureSettings';
import { TemplateSettings } from './TemplateSettings';
import './writing.css';

export function WritingSettings() {
  const { t } = useI18n();
  const api = useComposeApi();
  const composeMode = useCompose((s) => s.mailbox?.settings.composeMode ?? 'dock');
  const closeMode = useCompose((s) => s.mailbox?.settings.draftCloseMode ?? 'ask');
  return (
    <div className="writing-settings" data-testid="settings-writing">
      <section className="writing-row">
        <span>{t('settings.writingMode')}</span>
        <Segmented
          value={composeMode}
          onChange={(composeMode) => api.getState().setSettings({ composeMode })}
          choices={[
            { value: 'dock', label: t('settings.compose.dock') },
            { value: 'window', label: t('settings.compose.window') },
          ]}
        />
      </section>
      <section className="writing-row">
        <span>{t('settings.draftClose')}</span>
        <Segmented
          value={closeMode}
          onChange={(draftCloseMode) => api.getState().setSettings({ draftCloseMode })}
          choices={[
            { value: 'ask', label: t('settings.draftClose.ask') },
            { value: 'auto', label: t('settings.draftClose.auto') },
          ]}
        />
      </section>
      <SignatureSettings />
      <TemplateSettings />
    </div>
  );
}
