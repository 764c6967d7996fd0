import { describe, expect, it } from 'vitest';
import { referenceTableSql, sqlLiteral } from '@/lib/referenceTables';

describe('reference table SQL', () => {
  const sql = referenceTableSql('lbi_ref');

  it('lists the prefix with the underscore escaped and keeps only listed reference tables', () => {
    expect(sql.listTables).toBe("SHOW TABLES LIKE 'lbi\\_ref%'");
    expect(sql.tableNames([{ 'Tables_in_x (lbi\\_ref%)': 'lbi_ref_18_jenis' }, { t: 'lbixref' }])).toEqual(['lbi_ref_18_jenis']);
  });

  it('writes values only as literals and refuses other tables', () => {
    expect(sqlLiteral("O'Brien \\")).toBe("'O''Brien \\\\'");
    expect(sql.update('lbi_ref_18_jenis', ['id', 'sandi', 'deskripsi'], { sandi: '01', deskripsi: "a'b" }, "0'1")).toBe(
      "UPDATE `lbi_ref_18_jenis` SET `sandi` = '01', `deskripsi` = 'a''b' WHERE `sandi` = '0''1'",
    );
    expect(sql.insert('lbi_ref_x', ['sandi'], { sandi: null })).toBe("INSERT INTO `lbi_ref_x` (`sandi`) VALUES ('')");
    expect(() => sql.rows('status_pelaporan')).toThrow();
    expect(() => referenceTableSql("x'; --")).toThrow();
  });
});
