// Asked before closing a letter that would be saved.
import type { ReplyKind } from '../model/types';
import { useI18n } from '../i18n/I18nProvider';

export function CloseDialog(props: { kind: ReplyKind | 'new'; onStay(): void; onDiscard(): void; onSave(): void }) {
  const { t } = useI18n();
  const hint = props.kind === 'forward' ? 'compose.closeForwardHint' : props.kind === 'new' ? 'compose.closeHint' : 'compose.closeReplyHint';
  return (
    <div className="compose-dialog" role="alertdialog" aria-labelledby="compose-close-title" data-testid="compose-close-dialog">
      <h3 id="compose-close-title">{t('compose.closeTitle')}</h3>
      <p>{t(hint)}</p>
      <div className="compose-dialog-buttons">
        <button type="button" onClick={props.onStay}>
          {t('compose.closeStay')}
        </button>
        <button type="button" onClick={props.onDiscard}>
          {t('compose.closeDiscard')}
        </button>
        <button type="button" className="is-primary" autoFocus onClick={props.onSave}>
          {t('compose.closeSave')}
        </button>
      </div>
    </div>
  );
}
