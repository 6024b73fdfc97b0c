import { Segmented } from '../../components/controls';
import type { AccountForm } from '../../accounts/providers';
import { useTexts } from '../port';
import { receiptChoices } from './serverFields';

export function ReceiptChoice(props: { receipt: AccountForm['receipt']; onChange(receipt: AccountForm['receipt']): void }) {
  const { t } = useTexts();
  return (
    <div className="acct-field">
      <span className="acct-field__label">{t('account.receipt')}</span>
      <Segmented
        size="sm"
        label={t('account.receipt')}
        value={props.receipt}
        onChange={props.onChange}
        choices={receiptChoices.map((c) => ({ value: c.value, label: t(c.key) }))}
      />
      {props.receipt === 'pop3' && <p className="acct-note">{t('account.note.pop3')}</p>}
    </div>
  );
}
