object Form1: TForm1
  Left = 192
  Top = 114
  Width = 570
  Height = 540
  Caption = 'Form1'
  object Button1: TButton
    Left = 472
    Top = 464
    Width = 75
    Height = 25
    Caption = 'Button1'
    Default = True
    OnClick = Button1Click
  end
  object ListBox1: TListBox
    Left = 16
    Top = 16
    Width = 449
    Height = 473
  end
end
